# Fails, naming each, if a test of the build in BUILD_DIR has no time limit of
# its own. It reads the test files that ctest reads, its own commands standing
# in for ctest's, rather than running ctest there: the run this test is part
# of is writing that build's test log.
#
#   cmake -D BUILD_DIR=... -P EveryTestHasATimeLimit.cmake
cmake_minimum_required(VERSION 3.22)

function(add_test name)
    set_property(GLOBAL APPEND PROPERTY listed_tests "${name}")
endfunction()

# set_tests_properties(name... PROPERTIES key value...); each argument is read
# whole, since a value may hold a ';'.
function(set_tests_properties)
    set(names "")
    set(i 0)
    while(i LESS ARGC AND NOT "${ARGV${i}}" STREQUAL "PROPERTIES")
        list(APPEND names "${ARGV${i}}")
        math(EXPR i "${i} + 1")
    endwhile()
    math(EXPR i "${i} + 1")
    while(i LESS ARGC)
        math(EXPR value "${i} + 1")
        if("${ARGV${i}}" STREQUAL "TIMEOUT" AND value LESS ARGC AND "${ARGV${value}}" GREATER 0)
            set_property(GLOBAL APPEND PROPERTY limited_tests ${names})
        endif()
        math(EXPR i "${i} + 2")
    endwhile()
endfunction()

function(subdirs)
    foreach(dir IN LISTS ARGN)
        include("${CMAKE_CURRENT_LIST_DIR}/${dir}/CTestTestfile.cmake" OPTIONAL)
    endforeach()
endfunction()

include("${BUILD_DIR}/CTestTestfile.cmake")

get_property(listed GLOBAL PROPERTY listed_tests)
get_property(limited GLOBAL PROPERTY limited_tests)
if(NOT listed)
    message(FATAL_ERROR "no tests found in ${BUILD_DIR}")
endif()
set(unlimited ${listed})
if(limited)
    list(REMOVE_ITEM unlimited ${limited})
endif()
if(unlimited)
    list(LENGTH unlimited n)
    list(JOIN unlimited "\n  " names)
    message(FATAL_ERROR "${n} tests have no time limit of their own:\n  ${names}")
endif()
