# qor_synthetic_install DIR [SYSTEMS]: without a folder, with more arguments, or with SYSTEMS that is not a
# whole number from 2 to 200 it says how it is used and exits 2, writing nothing; with DIR and a galaxy of
# two systems it writes the installation and its saved games and prints the path of its config.ini.
# -DINSTALL_TOOL and -DWORK are given.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run_tool expected)
  execute_process(COMMAND "${INSTALL_TOOL}" ${ARGN} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE code
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL expected)
    message(FATAL_ERROR "qor_synthetic_install ${ARGN}: exit ${code}, expected ${expected}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run_tool(2)
if(NOT err STREQUAL "usage: qor_synthetic_install DIR [SYSTEMS]\n")
  message(FATAL_ERROR "no folder: ${err}")
endif()
run_tool(2 "${WORK}/a" 40 more)
foreach(systems 1 201 40x x)
  run_tool(2 "${WORK}/b" ${systems})
  if(NOT err STREQUAL "qor_synthetic_install: SYSTEMS must be 2 to 200\n")
    message(FATAL_ERROR "SYSTEMS ${systems}: ${err}")
  endif()
endforeach()
foreach(folder a b)
  if(EXISTS "${WORK}/${folder}")
    message(FATAL_ERROR "a refused run wrote ${folder}")
  endif()
endforeach()

run_tool(0 "${WORK}/c" 2)
if(NOT out STREQUAL "${WORK}/c/config.ini\n" OR NOT EXISTS "${WORK}/c/RORUZU.EXE" OR NOT EXISTS "${WORK}/c/SAVE/ui.sav"
   OR NOT EXISTS "${WORK}/c/SAVE/repeat.sav")
  message(FATAL_ERROR "the installation of two systems was not written: ${out}${err}")
endif()
