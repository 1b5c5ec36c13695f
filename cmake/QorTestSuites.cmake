# Run after a test program is linked: lists its GoogleTest cases and writes one
# CTest entry per test suite, so one process serves every case of a suite while
# CTest still names what failed. Each process writes its cases' results (with
# their times) as XML next to the others for scripts/test's report.
#   -DEXE=<program> -DOUT=<ctest include file> -DRESULTS=<xml folder>
#   -DWORKDIR=<folder> -DSRCDIR=<source root>
execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${listing}\n${errors}")
endif()

get_filename_component(program "${EXE}" NAME)
set(script "# Written by QorTestSuites.cmake from ${program} --gtest_list_tests\n")
# Parameter values in the listing may hold characters that CMake lists treat specially.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "[" "(" listing "${listing}")
string(REPLACE "]" ")" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  # Suite lines start in column 0 and end with '.'; case lines are indented.
  # Typed and value-parameterised suites carry a trailing "# TypeParam = ..." comment.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${program} lists no test suites")
endif()

if(SHUFFLED)
  # One process, every case twice over in a shuffled order, so a case that leans on what another left
  # in a process-wide table fails; a process per suite as well would run each case a third time.
  # The seed varies from run to run; the log names it.
  string(APPEND script
    "add_test([==[${program}_shuffled]==] [==[${EXE}]==] --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=0"
    " [==[--gtest_output=xml:${RESULTS}/${program}.shuffled.xml]==])\n"
    "set_tests_properties([==[${program}_shuffled]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
    " ENVIRONMENT [==[QOR_TEST_SRCDIR=${SRCDIR}]==] LABELS [==[${program}]==] COST 10000)\n")
  set(suites "")
endif()
foreach(suite IN LISTS suites)
  # GoogleTest skips disabled suites unless asked; so does CTest.
  if(suite MATCHES "^DISABLED_")
    continue()
  endif()
  string(REPLACE "/" "_" file "${suite}")
  string(APPEND script
    "add_test([==[${suite}.*]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==]"
    " [==[--gtest_output=xml:${RESULTS}/${program}.${file}.xml]==])\n"
    "set_tests_properties([==[${suite}.*]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
    " ENVIRONMENT [==[QOR_TEST_SRCDIR=${SRCDIR}]==] LABELS [==[${program}]==])\n")
endforeach()
file(WRITE "${OUT}" "${script}")
