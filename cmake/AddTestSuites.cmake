# Run by ctest as it starts (a directory's TEST_INCLUDE_FILES): lists the
# test suites of one GoogleTest binary, through its emulator, and writes one
# CTest test per suite into TESTS_FILE, each running only its own suite under
# its own time limit. Where starting a process is slow (Wine), a suite is the
# grain: one hung or slow case ends its suite only, and the log names it.
# A suite with a skipped case is not marked skipped: that would hide the
# failures of the others.
#
#   -D EMULATOR=...  -D EXECUTABLE=...  -D TESTS_FILE=...  -D WORKING_DIR=...
#   -D TIMEOUT=...  -D PROPERTIES=...  (a ;-list of name value pairs)
cmake_minimum_required(VERSION 3.22)

execute_process(
    COMMAND ${EMULATOR} "${EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${WORKING_DIR}"
    TIMEOUT 300
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)

get_filename_component(binary "${EXECUTABLE}" NAME_WE)
set(script "")
if(NOT result EQUAL 0)
    # A binary that cannot even list its tests fails as one test of its own.
    string(APPEND script "add_test([==[${binary}.listing]==] \"${CMAKE_COMMAND}\" -E false)\n")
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
                "add_test([==[${name}]==] ${EMULATOR} [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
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
