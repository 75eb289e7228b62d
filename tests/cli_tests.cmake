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
