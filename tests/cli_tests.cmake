# The command-line front end run as a whole by tests/cli_test.sh; in the
# Windows build the executable runs under Wine through the same emulator as
# the unit tests.
find_program(VR_BASH bash)
if(VR_BASH)
  add_test(NAME cli_batch
           COMMAND ${VR_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/cli_test.sh
                   ${CMAKE_CURRENT_BINARY_DIR}/tmp/cli ${CMAKE_CURRENT_SOURCE_DIR}/data
                   $<TARGET_FILE:vantor-resize> ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

# Peak memory of the program as a child process: native builds without the
# sanitizers only (their allocator holds freed memory back, and Wine's peak
# is Wine's).
if(VR_BASH AND NOT CMAKE_CROSSCOMPILING AND NOT VR_SANITIZE)
  add_test(NAME cli_memory
           COMMAND ${VR_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/cli_memory_test.sh
                   ${CMAKE_CURRENT_BINARY_DIR}/tmp/cli-memory $<TARGET_FILE:vantor-resize>)
  set_tests_properties(cli_memory PROPERTIES SKIP_RETURN_CODE 77)
endif()

# ./run.sh as a user types it, against this build tree (already built, so it
# compiles nothing): native builds without the sanitizers. Serial, since it
# configures the tree that the other tests run from.
if(VR_BASH AND NOT CMAKE_CROSSCOMPILING AND NOT VR_SANITIZE)
  add_test(NAME run_script
           COMMAND ${VR_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/run_script_test.sh
                   ${CMAKE_CURRENT_BINARY_DIR}/tmp/run-script ${CMAKE_CURRENT_SOURCE_DIR}/data
                   ${CMAKE_SOURCE_DIR}/run.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(run_script PROPERTIES RUN_SERIAL TRUE)
endif()
