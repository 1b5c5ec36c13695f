# qor_war_census on an invented installation: one short match in a folder given relative to where the tool
# runs, whose counts the tool writes there and reads back into its tables. -DCENSUS_TOOL, -DINSTALL_TOOL and
# -DWORK are given.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${INSTALL_TOOL}" "${WORK}/install" 12 RESULT_VARIABLE code OUTPUT_QUIET)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "qor_synthetic_install failed: ${code}")
endif()
execute_process(COMMAND "${CENSUS_TOOL}" --days 20 --seeds 1 --pairings classic/zorrin --jobs 1 --out counts install
  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE code OUTPUT_VARIABLE tables ERROR_VARIABLE errors)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "qor_war_census: exit ${code}\n${errors}")
endif()
if(NOT EXISTS "${WORK}/counts/install-classic-zorrin-1.census")
  message(FATAL_ERROR "no counts in ${WORK}/counts\n${errors}")
endif()
if(NOT tables MATCHES "\n12 +classic/zorrin +1 +20 +- +undecided ")
  message(FATAL_ERROR "unexpected tables:\n${tables}")
endif()
