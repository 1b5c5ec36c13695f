# Runs the program headless with no config.ini where QORVESSAN_CONFIG points: it must explain the first-time
# setup on standard error and exit with 1.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QORVESSAN_CONFIG=${WORK}/missing/config.ini SDL_VIDEODRIVER=dummy
          --unset=QOR_SPACE_BATTLE_DEMO "${PROGRAM}"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT code EQUAL 1)
  message(FATAL_ERROR "expected exit code 1, got ${code}\n${err}")
endif()
string(FIND "${err}" "Kelvorath: Qorvessan — First-Time Setup" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "standard error does not start with the first-time setup title:\n${err}")
endif()
if(EXISTS "${WORK}/missing/config.ini")
  message(FATAL_ERROR "a declined setup wrote config.ini")
endif()
