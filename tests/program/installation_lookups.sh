#!/bin/sh
# The program's self-tests on the invented installation with its miss trace on (QOR_MISS_TRACE): they look
# up no library, resource, string, sound, movie or file that the installation lacks. Fails on the first
# miss, naming it and the self-test that looked for it; writes every miss of every run to WORK/misses.txt.
# Whether a self-test passes is its own entry's concern: this one reads only what it looked up.
# What a miss is: installation_misses.sh, which the plays (play_end_to_end.sh) read their own runs through.
# usage: installation_lookups.sh local|lan PROGRAM INSTALL_TOOL WORK [FILE...]
#   FILE: a file of the installation taken out before the runs (to see the check name what is gone);
#   local: the interface, mission-repeat, save-slot, live-battle and switch-sides self-tests;
#   lan: the LAN lobby and the two-process LAN self-test (inside a private network namespace,
#        run_in_network_namespace.sh).
set -u
MODE=$1
PROGRAM=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
INSTALL_TOOL=$3
WORK=$4
shift 4
rm -rf "$WORK"
mkdir -p "$WORK"
if ! "$INSTALL_TOOL" "$WORK/install" >"$WORK/install.log" 2>&1; then
  echo "the installation was not written:"
  cat "$WORK/install.log"
  exit 1
fi
for file in "$@"; do
  rm -f "$WORK/install/$file"
done
SUPPRESSIONS=$(cd "$(dirname "$0")/../../scripts" && pwd)/lsan.supp
MISSES=$(cd "$(dirname "$0")" && pwd)/installation_misses.sh
CONFIG=$WORK/install/config.ini
SAVE=$WORK/install/SAVE/ui.sav
# The mission-repeat self-test's own saved game, played by the Empire, where the installation writes one;
# else the interface's.
REPEAT_SAVE=$WORK/install/SAVE/repeat.sav
[ -f "$REPEAT_SAVE" ] || REPEAT_SAVE=$SAVE

# run NAME NAME=VALUE...: the program with the trace on, in WORK/NAME, its standard error in NAME.err.
run() {
  name=$1
  shift
  mkdir -p "$WORK/$name"
  (
    cd "$WORK/$name" || exit 1
    env QOR_MISS_TRACE=1 QOR_DETERMINISTIC=1 SDL_VIDEO_DRIVER=offscreen SDL_VIDEODRIVER=offscreen \
      SDL_AUDIO_DRIVER=dummy "LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$SUPPRESSIONS}" "QORVESSAN_CONFIG=$CONFIG" \
      "$@" "$PROGRAM" >"$WORK/$name.out" 2>"$WORK/$name.err"
    echo $? >"$WORK/$name.code"
  )
}

if [ "$MODE" = local ]; then
  run interface "QOR_SIM=load:$SAVE,ticks:0,save:$WORK/interface/game" QOR_UI_SMOKE=1
  run mission-repeat "QOR_SIM=load:$REPEAT_SAVE,ticks:0,save:$WORK/mission-repeat/game" QOR_MISSION_REPEAT_SMOKE=1
  run save-slots "QOR_SIM=load:$SAVE,ticks:0,save:$WORK/save-slots/game" QOR_SAVE_SLOTS_SMOKE=1
  run switch-sides "QOR_SIM=load:$SAVE,ticks:0,save:$WORK/switch-sides/game" QOR_SWITCH_SIDES_SMOKE=1
  run live-battle "QOR_SIM=new:1,ticks:10,save:$WORK/live-battle/game" QOR_LIVE_BATTLE_SMOKE=1
  runs="interface mission-repeat save-slots switch-sides live-battle"
elif [ "$MODE" = lan ]; then
  run lan-lobby "QOR_LAN_LOBBY_SMOKE=$WORK/lan-lobby/captures"
  mkdir -p "$WORK/report"
  run lan-host QOR_LAN_SMOKE=host "QOR_LAN_SMOKE_OUTPUT=$WORK/report" QOR_LAN_SMOKE_PORT=47641 \
    QOR_LAN_SMOKE_TIMEOUT=150 QOR_LAN_SMOKE_BATTLE=1 &
  # The guest joins once the host listens: its first heartbeat.
  tries=0
  while [ $tries -lt 1200 ] && [ ! -f "$WORK/lan-host.code" ] && ! grep -q heartbeat "$WORK/lan-host.out" 2>/dev/null; do
    sleep 0.05
    tries=$((tries + 1))
  done
  run lan-guest QOR_LAN_SMOKE=guest "QOR_LAN_SMOKE_OUTPUT=$WORK/report" QOR_LAN_SMOKE_PORT=47641 \
    QOR_LAN_SMOKE_TIMEOUT=150 QOR_LAN_SMOKE_BATTLE=1
  wait
  runs="lan-lobby lan-host lan-guest"
else
  echo "usage: installation_lookups.sh local|lan PROGRAM INSTALL_TOOL WORK"
  exit 2
fi

: >"$WORK/misses.txt"
first=""
for name in $runs; do
  code=$(cat "$WORK/$name.code")
  if [ "$code" -eq 126 ] || [ "$code" -eq 127 ]; then
    echo "the $name self-test did not run (exit $code):"
    tail -n 5 "$WORK/$name.err"
    exit 1
  fi
  sh "$MISSES" "$WORK/install" "$WORK/$name.err" >"$WORK/$name.misses"
  sed "s|^|$name: |" "$WORK/$name.misses" | sort -u >>"$WORK/misses.txt"
  if [ -z "$first" ] && [ -s "$WORK/$name.misses" ]; then
    first=$(head -n 1 "$WORK/$name.misses")
    first_run=$name
  fi
done
if [ -n "$first" ]; then
  echo "the $first_run self-test looked up what the installation lacks: $first"
  echo "($(wc -l <"$WORK/misses.txt") misses in all, listed in $WORK/misses.txt)"
  exit 1
fi
echo "no self-test looked up anything the installation lacks ($runs)"
exit 0
