# Runs the layering check on a fixture tree that breaks the table and passes only when the check
# refuses it for the two upward includes the fixture holds, one as "..." and one as <...>. The real
# tree's allowances name files the fixture does not have, so the fixture is checked against the table
# without them.
file(READ "${CHECK_DIR}/layers.txt" table)
string(FIND "${table}" "\n[allow]" cut)
if(cut GREATER -1)
  string(SUBSTRING "${table}" 0 ${cut} table)
endif()
set(layers "${CMAKE_CURRENT_BINARY_DIR}/layering_fixture_layers.txt")
file(WRITE "${layers}" "${table}\n")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -DSRC=${FIXTURE} -DLAYERS=${layers} -P "${CHECK_DIR}/CheckLayering.cmake"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(APPEND out "${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the layering check accepted a low folder including a higher one:\n${out}")
endif()
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out}")
if(NOT flat MATCHES "core/base/low_thing.h: #include \"world/high_thing.h\" \\(core/base includes the higher world\\)")
  message(FATAL_ERROR "the layering check failed, but not for the fixture's upward include:\n${out}")
endif()
if(NOT flat MATCHES "core/base/low_angle.h: #include <world/high_thing.h> \\(a project header is included as \"world/high_thing.h\"\\)")
  message(FATAL_ERROR "the layering check let the fixture's angle-bracket include of a project header pass:\n${out}")
endif()
string(REGEX MATCHALL "#include" refused "${flat}")
list(LENGTH refused count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "the layering check refused more than the fixture's two upward includes:\n${out}")
endif()
message(STATUS "the layering check refuses the fixture's upward includes")
