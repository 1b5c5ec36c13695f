# The program's self-tests as a user starts them: the real program, QOR_SIM and each self-test's variable,
# on the invented installation. Alone and one after another in one process: the live-battle,
# stalemate-routing and LAN replica self-tests on a new game, and they and the switch-sides, mission-repeat,
# interface and save slots' self-tests on the installation's saved single-player games, the Alliance's and
# the same game played by the Empire. -DPROGRAM, -DINSTALL_TOOL and -DWORK are given.
cmake_policy(SET CMP0057 NEW)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${INSTALL_TOOL}" "${WORK}/install" RESULT_VARIABLE code OUTPUT_QUIET)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "qor_synthetic_install failed: ${code}")
endif()

# Runs the program with the variables (NAME=1 each) under QOR_SIM = sim; it must exit 0, log each of the
# passed lines in their order and end with the runner's normal teardown. A run that hangs fails here, its
# log shown, rather than the whole entry running out of time.
function(run_self_tests name sim variables passed)
  set(environment)
  foreach(variable IN LISTS variables)
    list(APPEND environment "${variable}=1")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QOR_DETERMINISTIC=1 SDL_VIDEO_DRIVER=offscreen
      SDL_AUDIO_DRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "QORVESSAN_CONFIG=${WORK}/install/config.ini"
      "QOR_SIM=${sim},log:${WORK}/${name}.log" ${environment} "${PROGRAM}"
    WORKING_DIRECTORY "${WORK}" TIMEOUT 150 RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE errors)
  file(STRINGS "${WORK}/${name}.log" log)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${name}: exit ${code}\n${log}\n${errors}")
  endif()
  set(at -1)
  foreach(line IN LISTS passed)
    list(FIND log "${line}" found)
    if(found LESS_EQUAL at)
      message(FATAL_ERROR "${name}: \"${line}\" missing or out of order:\n${log}")
    endif()
    set(at ${found})
  endforeach()
  list(GET log -1 last)
  if(NOT last STREQUAL "returning for normal teardown")
    message(FATAL_ERROR "${name}: the run ended with: ${last}")
  endif()
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

# The LAN replica self-test says its passing on standard error only.
set(replica_passed "LAN replica smoke passed: updates, identity, malformed packets, creation, deletion, reparent")

# Each alone on a new game.
run_self_tests(live "new:1,ticks:2,save:${WORK}/live" QOR_LIVE_BATTLE_SMOKE "Live battle smoke passed")
run_self_tests(stalemate "new:1,ticks:2,save:${WORK}/stalemate" QOR_STALEMATE_ROUTING_SMOKE
  "Stalemate routing smoke passed")
run_self_tests(replica "new:1,ticks:2,save:${WORK}/replica" QOR_LAN_REPLICA_SMOKE "")
if(NOT errors MATCHES "${replica_passed}")
  message(FATAL_ERROR "replica: no pass line:\n${errors}")
endif()

# Each alone on the installation's saved game, a single-player game of the Alliance saved in its first tick
# (the interface self-test's own entry runs that one alone).
set(loaded "load:${WORK}/install/SAVE/ui.sav,ticks:2")
run_self_tests(loaded_live "${loaded},save:${WORK}/loaded_live" QOR_LIVE_BATTLE_SMOKE "Live battle smoke passed")
run_self_tests(loaded_stalemate "${loaded},save:${WORK}/loaded_stalemate" QOR_STALEMATE_ROUTING_SMOKE
  "Stalemate routing smoke passed")
run_self_tests(loaded_replica "${loaded},save:${WORK}/loaded_replica" QOR_LAN_REPLICA_SMOKE "")
if(NOT errors MATCHES "${replica_passed}")
  message(FATAL_ERROR "loaded_replica: no pass line:\n${errors}")
endif()
run_self_tests(loaded_switch "${loaded},save:${WORK}/loaded_switch" QOR_SWITCH_SIDES_SMOKE "Switch sides checks passed")

# The mission repeat wants the Empire's agents, who see Alliance systems of two regiments: on the saved game
# of the Empire alone, with the interface self-test after it, and after the self-tests that come before it.
# Alone, an agent other than the regent goes with a decoy beside him (whichever the installation's game
# seats there), and the sabotage is repeated.
set(empire "load:${WORK}/install/SAVE/repeat.sav,ticks:2")
run_self_tests(empire_repeat "${empire},save:${WORK}/empire_repeat" QOR_MISSION_REPEAT_SMOKE
  "Mission repeat checks passed")
file(READ "${WORK}/empire_repeat.log" log)
if(NOT log MATCHES "\nsabotage: agent 3[0-9ab][0-9a-f]+ decoy 3[0-9ab][0-9a-f]+ troop 10[0-9a-f]+ at 9[0-7][0-9a-f]+, [0-9]+ days away\n"
   OR log MATCHES "sabotage: agent 34" OR NOT log MATCHES "\nNow repeating the Sabotage mission to [^\n]+[.]\n")
  message(FATAL_ERROR "empire_repeat: no agent with a decoy beside him, or no repeat:\n${log}")
endif()
run_self_tests(empire_repeat_ui "${empire},save:${WORK}/empire_repeat_ui" "QOR_MISSION_REPEAT_SMOKE;QOR_UI_SMOKE"
  "Mission repeat checks passed;UI visibility checks passed")
run_self_tests(empire_chained "${empire},save:${WORK}/empire_chained"
  "QOR_LIVE_BATTLE_SMOKE;QOR_STALEMATE_ROUTING_SMOKE;QOR_LAN_REPLICA_SMOKE;QOR_MISSION_REPEAT_SMOKE"
  "Live battle smoke passed;Stalemate routing smoke passed;Mission repeat checks passed")
if(NOT errors MATCHES "${replica_passed}")
  message(FATAL_ERROR "empire_chained: the LAN replica self-test did not pass:\n${errors}")
endif()

# One after another in one process: the three on a new game; on the saved one the live battle and the side
# switches (a battle question of the first game must not reach the second's screen), then the mission repeat
# by the side the switches hand the human, the Empire; the routing with the switches, and the interface
# self-test with the LAN replica.
run_self_tests(chained "new:1,ticks:2,save:${WORK}/chained"
  "QOR_LIVE_BATTLE_SMOKE;QOR_STALEMATE_ROUTING_SMOKE;QOR_LAN_REPLICA_SMOKE"
  "Live battle smoke passed;Stalemate routing smoke passed")
run_self_tests(loaded_live_switch "${loaded},save:${WORK}/loaded_live_switch"
  "QOR_LIVE_BATTLE_SMOKE;QOR_LAN_REPLICA_SMOKE;QOR_SWITCH_SIDES_SMOKE;QOR_MISSION_REPEAT_SMOKE"
  "Live battle smoke passed;Switch sides checks passed;Mission repeat checks passed")
run_self_tests(loaded_routing_switch "${loaded},save:${WORK}/loaded_routing_switch"
  "QOR_STALEMATE_ROUTING_SMOKE;QOR_SWITCH_SIDES_SMOKE" "Stalemate routing smoke passed;Switch sides checks passed")
run_self_tests(loaded_replica_ui "${loaded},save:${WORK}/loaded_replica_ui" "QOR_LAN_REPLICA_SMOKE;QOR_UI_SMOKE"
  "UI visibility checks passed")
if(NOT errors MATCHES "${replica_passed}")
  message(FATAL_ERROR "loaded_replica_ui: the LAN replica self-test did not pass:\n${errors}")
endif()

# The save slots' self-test on the installation as it was written, whose empty slots it fills with the
# saves it needs first; last, as it leaves saves in slots 1, 2 and 6 behind.
run_self_tests(loaded_slots "${loaded},save:${WORK}/loaded_slots" QOR_SAVE_SLOTS_SMOKE "Save slots checks passed")

# Its slots emptied again, the same after the mission repeat on the Empire's game, whose campaign has run on
# for months: the saves it makes first are of that campaign.
file(GLOB slots "${WORK}/install/SAVE/GAME*")
file(REMOVE ${slots})
run_self_tests(empire_repeat_slots "${empire},save:${WORK}/empire_repeat_slots"
  "QOR_MISSION_REPEAT_SMOKE;QOR_SAVE_SLOTS_SMOKE" "Mission repeat checks passed;Save slots checks passed")


# All seven in one process in the runner's order on the Alliance's game, its slots emptied again: each
# leaves the game to the next as a player would, no vote window open for a battle the runner has answered, the
# Saved Games screen left by its Back button and its pause taken back. The mission repeat meets a game that
# has run on: a sabotage found out can send its agent home wounded, and another goes until one is repeated.
file(GLOB slots "${WORK}/install/SAVE/GAME*")
file(REMOVE ${slots})
run_self_tests(loaded_all "${loaded},save:${WORK}/loaded_all"
  "QOR_LIVE_BATTLE_SMOKE;QOR_STALEMATE_ROUTING_SMOKE;QOR_LAN_REPLICA_SMOKE;QOR_SWITCH_SIDES_SMOKE;QOR_MISSION_REPEAT_SMOKE;QOR_SAVE_SLOTS_SMOKE;QOR_UI_SMOKE"
  "Live battle smoke passed;Stalemate routing smoke passed;Switch sides checks passed;Mission repeat checks passed;Save slots checks passed;UI visibility checks passed")
if(NOT errors MATCHES "${replica_passed}")
  message(FATAL_ERROR "loaded_all: the LAN replica self-test did not pass:\n${errors}")
endif()
