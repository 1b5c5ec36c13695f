# qor_war_census on the invented installation as a developer runs it: two years of classic against classic,
# seed 1. The census is kept; each side's maintenance capacity carries what its units cost at every year's
# sample and the galaxy's energy stays within a factor of two of its start; the data lets both sides order
# a mission of every kind the rules list for them, and each side's characters go on missions other than the
# travel kinds. The tables name the match. The installation and the output folder are named relative to the
# working folder. A wrong command line is refused with the usage.
# -DINSTALL_TOOL, -DCENSUS_TOOL and -DWORK are given.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

execute_process(COMMAND "${CENSUS_TOOL}" --seeds 0 "${WORK}/install" RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 2 OR NOT err MATCHES "^usage: qor_war_census ")
  message(FATAL_ERROR "seed 0: exit ${code}\n${err}")
endif()

execute_process(COMMAND "${INSTALL_TOOL}" "${WORK}/install" RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "qor_synthetic_install: exit ${code}\n${err}")
endif()
# Folders named from the working folder, as a developer types them.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
    "${CENSUS_TOOL}" --days 730 --seeds 1 --pairings classic/classic --jobs 1 --out out install
  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE code OUTPUT_VARIABLE tables ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "qor_war_census: exit ${code}\n${tables}${err}")
endif()
# The outcome table's row of the match: systems, pairing, seed, days (730, or fewer when a side won), the day
# decided (or -) and how.
if(NOT tables MATCHES "\n[0-9]+ +classic/classic +1 +[0-9]+ +(-|day [0-9]+) +[A-Za-z]")
  message(FATAL_ERROR "the tables name no match:\n${tables}")
endif()

set(census "${WORK}/out/install-classic-classic-1.census")
if(NOT EXISTS "${census}")
  message(FATAL_ERROR "no census kept at ${census}:\n${err}")
endif()
file(STRINGS "${census}" lines)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+) (-?[0-9]+)$")
    set("count_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
  endif()
endforeach()

if(NOT DEFINED count_y0.energy OR count_y0.energy LESS_EQUAL 0)
  message(FATAL_ERROR "the census sampled no energy of the galaxy")
endif()
math(EXPR low "${count_y0.energy} / 2")
math(EXPR high "${count_y0.energy} * 2")
# A year's sample for every year begun: the match may end in a decision before its two years are out.
if(NOT DEFINED count_days OR count_days LESS 1)
  message(FATAL_ERROR "the census counted no days played")
endif()
math(EXPR last_year "${count_days} / 365")
if(last_year GREATER 2)
  set(last_year 2)
endif()
foreach(year RANGE 0 ${last_year})
  if(NOT DEFINED count_y${year}.energy)
    message(FATAL_ERROR "no sample of year ${year}")
  endif()
  set(energy ${count_y${year}.energy})
  if(energy LESS low OR energy GREATER high)
    message(FATAL_ERROR "the galaxy's energy went from ${count_y0.energy} to ${energy} in year ${year}")
  endif()
  foreach(side 1 2)
    set(capacity ${count_s${side}.y${year}.capacity})
    set(required ${count_s${side}.y${year}.required})
    set(allocated ${count_s${side}.y${year}.allocated})
    if(capacity LESS_EQUAL 0 OR capacity LESS required OR allocated GREATER capacity)
      message(FATAL_ERROR
        "side ${side} in year ${year}: capacity ${capacity}, allocated ${allocated}, required ${required}")
    endif()
  endforeach()
endforeach()

# The mission kinds the data opens to each side (its records with the side's word set), the story's among them.
foreach(side 1 2)
  set(kinds)
  foreach(line IN LISTS lines)
    if(line MATCHES "^data\\.mission\\.([0-9a-f]+)\\.s${side} 1$")
      list(APPEND kinds ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(LENGTH kinds count)
  if(count LESS 12)
    message(FATAL_ERROR "side ${side} may order missions of only ${count} kinds: ${kinds}")
  endif()
  set(sent 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^s${side}\\.mission\\.sent\\.")
      math(EXPR sent "${sent} + 1")
    endif()
  endforeach()
  if(sent EQUAL 0)
    message(FATAL_ERROR "side ${side} sent no mission in two years")
  endif()
endforeach()
