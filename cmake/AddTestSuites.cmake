# Run by ctest as it starts (a directory's TEST_INCLUDE_FILES): lists the
# test suites of one GoogleTest binary, through its emulator, and writes one
# CTest test per suite into TESTS_FILE, each running only its own suite under
# its own time limit. Where starting a process is slow (Wine), a suite is the
# grain: one hung or slow case ends its suite only, and the log names it.
# A suite with a skipped case is not marked skipped: that would hide the
# failures of the others. A suite's process that fails is followed in its
# output by how it ended (report-test-end.sh), since under Wine one can end
# before it prints anything.
#
#   -D EMULATOR=...  -D EXECUTABLE=...  -D TESTS_FILE=...  -D WORKING_DIR=...
#   -D TIMEOUT=...  -D PROPERTIES=...  (a ;-list of name value pairs)
cmake_minimum_required(VERSION 3.22)

# A start that failed silently listed nothing (see report-test-end.sh): it
# is tried again, three times at most.
foreach(attempt RANGE 1 3)
    execute_process(
        COMMAND ${EMULATOR} "${EXECUTABLE}" --gtest_list_tests
        WORKING_DIRECTORY "${WORKING_DIR}"
        TIMEOUT 300
        OUTPUT_VARIABLE output
        ERROR_VARIABLE errors
        RESULT_VARIABLE result)
    # (a listing that outlived its time is not started again)
    if(result EQUAL 0 OR NOT result MATCHES "^[0-9]+$" OR NOT "${output}${errors}" STREQUAL "")
        break()
    endif()
endforeach()

get_filename_component(binary "${EXECUTABLE}" NAME_WE)
set(reporter "${CMAKE_CURRENT_LIST_DIR}/report-test-end.sh")
set(script "")
if(NOT result EQUAL 0)
    # A binary that cannot even list its tests fails as one test of its own,
    # which says why.
    set(why "${TESTS_FILE}.listing.txt")
    file(WRITE "${why}" "${binary} could not list its tests (${result}):\n${output}${errors}\n")
    string(APPEND script "add_test([==[${binary}.listing]==] sh -c [==[cat \"$1\"; exit 1]==] sh [==[${why}]==])\n"
                         "set_tests_properties([==[${binary}.listing]==] PROPERTIES TIMEOUT 60)\n")
    message(WARNING "${binary} could not list its tests (${result}):\n${output}${errors}")
else()
    string(REPLACE "\r" "" output "${output}")
    string(REPLACE "\n" ";" lines "${output}")
    foreach(line IN LISTS lines)
        # A suite line starts in the first column: "Suite." or "Prefix/Suite.  # TypeParam = ...".
        if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
            set(suite "${CMAKE_MATCH_1}")
            set(name "${suite}.*")
            string(APPEND script
                "add_test([==[${name}]==] [==[${reporter}]==] ${EMULATOR} [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
                "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
                " TIMEOUT ${TIMEOUT}")
            foreach(p IN LISTS PROPERTIES)
                string(APPEND script " [==[${p}]==]")
            endforeach()
            string(APPEND script ")\n")
        endif()
    endforeach()
endif()
file(WRITE "${TESTS_FILE}" "${script}")
