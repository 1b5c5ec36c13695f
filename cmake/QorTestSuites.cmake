# Run after a test program is linked: lists its GoogleTest cases and writes
# CTest entries of a few suites each, so one process serves every case of
# several suites; the cases' own results name what failed. Each process writes its cases' results (with
# their times) as XML next to the others for scripts/test's report.
#   -DEXE=<program> -DOUT=<ctest include file> -DRESULTS=<xml folder>
#   -DWORKDIR=<folder> -DSRCDIR=<source root> [-DENVIRONMENT=<NAME=VALUE list, the program's own>]
execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${listing}\n${errors}")
endif()

get_filename_component(program "${EXE}" NAME)
set(environment "QOR_TEST_SRCDIR=${SRCDIR}")
if(ENVIRONMENT)
  string(APPEND environment ";${ENVIRONMENT}")
endif()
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
    " ENVIRONMENT [==[${environment}]==] LABELS [==[${program}]==] COST 10000)\n")
  set(suites "")
endif()
# GoogleTest skips disabled suites unless asked; so does CTest.
list(FILTER suites EXCLUDE REGEX "^DISABLED_")
# Several suites share a process: a sanitizer process spends some 50 ms starting and stopping (a quarter of it
# the leak check at exit), more than most suites' cases take, and each process builds the fixtures its
# suites share again. An entry is named after its program and its place, "<program>/<k>", and labelled
# with its suites, so `ctest -L Suite` runs the one that holds a suite.
set(per_entry 16)
list(LENGTH suites count)
set(entry 0)
set(first 0)
while(first LESS count)
  math(EXPR entry "${entry} + 1")
  list(SUBLIST suites ${first} ${per_entry} held)
  math(EXPR first "${first} + ${per_entry}")
  set(filter "")
  foreach(suite IN LISTS held)
    string(APPEND filter "${suite}.*:")
  endforeach()
  string(REGEX REPLACE ":$" "" filter "${filter}")
  set(name "${program}/${entry}")
  string(APPEND script
    "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==]"
    " [==[--gtest_output=xml:${RESULTS}/${program}.${entry}.xml]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
    " ENVIRONMENT [==[${environment}]==] LABELS [==[${program};${held}]==])\n")
endwhile()
file(WRITE "${OUT}" "${script}")
