# The program runs its interface self-test (QOR_UI_SMOKE) headless: on the saved single-player game of the
# invented installation (qor_synthetic_install writes both) it passes and the run log says so; on an AI match,
# whose new galaxy has no character on a mission yet, the runner reports the failed check and the program
# exits 9. After either run the user's config.ini is byte for byte as it was.
# -DPROGRAM, -DINSTALL_TOOL and -DWORK are given.
cmake_policy(SET CMP0057 NEW)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${INSTALL_TOOL}" "${WORK}/install" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT EXISTS "${WORK}/install/SAVE/ui.sav")
  message(FATAL_ERROR "the installation was not written: ${code}\n${out}${err}")
endif()

# The user's own words, which a save of the settings from their entries would drop.
file(READ "${WORK}/install/config.ini" settings)
file(WRITE "${WORK}/install/config.ini" "# my own settings\n\n; alliance_ai=classic\nalliance_ai = zorrin\n${settings}")
file(COPY_FILE "${WORK}/install/config.ini" "${WORK}/config.before")

function(run_ui_smoke name sim expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QOR_DETERMINISTIC=1 SDL_VIDEO_DRIVER=dummy SDL_AUDIO_DRIVER=dummy
      "QORVESSAN_CONFIG=${WORK}/install/config.ini" "QOR_SIM=${sim}" QOR_UI_SMOKE=1 "${PROGRAM}"
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE code ERROR_VARIABLE errors OUTPUT_QUIET)
  if(NOT code EQUAL expected)
    message(FATAL_ERROR "${name}: exit ${code}, expected ${expected}\n${errors}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/config.before" "${WORK}/install/config.ini"
    RESULT_VARIABLE changed)
  if(NOT changed EQUAL 0)
    file(READ "${WORK}/install/config.ini" now)
    message(FATAL_ERROR "${name}: the run changed the user's config.ini:\n${now}")
  endif()
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

# The loaded game of a human; no match ticks follow.
run_ui_smoke(loaded "load:${WORK}/install/SAVE/ui.sav,ticks:0,save:${WORK}/loaded" 0)
file(STRINGS "${WORK}/loaded.log" log)
if(NOT "UI visibility checks passed" IN_LIST log)
  message(FATAL_ERROR "the loaded run did not pass its interface checks:\n${log}")
endif()

# A new AI match has no character on a mission: the mission panel group fails, the runner reports its
# check's text in the log and ends with the self-test code 9, and the log has no pass line.
run_ui_smoke(match "new:1,ticks:2,save:${WORK}/match" 9)
file(STRINGS "${WORK}/match.log" log)
if(NOT "UI smoke failed: Native AI menu smoke: mission character available for ETA check" IN_LIST log)
  message(FATAL_ERROR "the failed check's text is not in the run's log:\n${log}")
endif()
list(GET log -1 last)
if(NOT last STREQUAL "QOR_SIM: UI smoke failed")
  message(FATAL_ERROR "the failed run ended with: ${last}")
endif()
if("UI visibility checks passed" IN_LIST log)
  message(FATAL_ERROR "a failed run logged its pass line")
endif()
if(errors MATCHES "Startup Failed|Native startup failed")
  message(FATAL_ERROR "a failed self-test reached the start-up failure report:\n${errors}")
endif()
