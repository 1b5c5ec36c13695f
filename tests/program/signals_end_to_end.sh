#!/bin/sh
# The program is a console program: SIGINT (Ctrl+C in its terminal) and SIGTERM (the system, `timeout`) end
# it promptly through its own teardown, with the exit code 128 + the signal. Sent to the real process on an
# invented installation: a headless AI match, which writes its ending to its log, and the program in its
# window (SDL's offscreen driver), which says so on standard error, also while a popup menu is open.
# usage: signals_end_to_end.sh PROGRAM INSTALL_TOOL WORK
set -u
PROGRAM=$1
INSTALL_TOOL=$2
WORK=$3
rm -rf "$WORK"
mkdir -p "$WORK"
"$INSTALL_TOOL" "$WORK/install" >/dev/null || { echo "qor_synthetic_install failed"; exit 1; }
cd "$WORK" || exit 1

# Starts the program with the given environment in the background, waits until `ready` (a shell test) holds,
# sends the signal and waits at most 30 s for the end. Leaves the exit code in $code.
run_and_signal() {
  signal=$1
  ready=$2
  shift 2
  env SDL_VIDEO_DRIVER=offscreen SDL_AUDIO_DRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
    "QORVESSAN_CONFIG=$WORK/install/config.ini" "$@" "$PROGRAM" >"$WORK/program.out" 2>"$WORK/program.err" &
  pid=$!
  waited=0
  until eval "$ready"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      echo "the program ended by itself with $? before the signal:"
      tail -n 20 "$WORK/program.err"
      exit 1
    fi
    waited=$((waited + 1))
    [ "$waited" -lt 600 ] || { kill -9 "$pid"; echo "the program never got ready"; exit 1; }
    sleep 0.1
  done
  kill -"$signal" "$pid"
  waited=0
  while kill -0 "$pid" 2>/dev/null; do
    waited=$((waited + 1))
    if [ "$waited" -ge 300 ]; then
      kill -9 "$pid"
      echo "SIG$signal did not end the program within 30 s"
      exit 1
    fi
    sleep 0.1
  done
  wait "$pid"
  code=$?
}

# A match of many ticks, stopped once it has begun stepping.
run_and_signal INT 'grep -q "^progress: " "$WORK/match.log" 2>/dev/null' QOR_DETERMINISTIC=1 \
  "QOR_SIM=new:1,ticks:1000000,ai1:classic,ai2:classic,log:$WORK/match.log,save:$WORK/match"
[ "$code" -eq 130 ] || { echo "SIGINT: exit $code, expected 130"; tail -n 5 "$WORK/match.log"; exit 1; }
last=$(tail -n 1 "$WORK/match.log")
[ "$last" = "QOR_SIM: ended by signal 2" ] || { echo "the match's log ended with: $last"; exit 1; }

# The program in its window, at its start-up screens.
run_and_signal TERM 'sleep 3; true'
[ "$code" -eq 143 ] || { echo "SIGTERM: exit $code, expected 143"; tail -n 20 "$WORK/program.err"; exit 1; }
grep -q "^minwin: signal 15 received, ending the program$" "$WORK/program.err" ||
  { echo "the windowed program did not say why it ended:"; tail -n 20 "$WORK/program.err"; exit 1; }
# A game whose order menu is open when the signal comes (the rows of a play script open it as a person
# does): the menu goes with the screen that opened it, and the leak check finds nothing left behind.
cat >"$WORK/order_menu.play" <<'ROWS'
phase menu within 300
click 467 334               # New Game: Alliance
phase galaxy within 300
key Escape                  # the opening briefing
ticks 2
click sector:1              # Core reach 1
window sector
rclick fleets:8             # Belkor's fleet: its order menu
window menu
frames 1000000
ROWS
SUPPRESSIONS=$(cd "$(dirname "$0")/../../scripts" && pwd)/lsan.supp
run_and_signal TERM 'grep -q "^QOR_PLAY: line 9: " "$WORK/program.out" 2>/dev/null' QOR_DETERMINISTIC=1 \
  QOR_MINWIN_SCALE=1 ASAN_OPTIONS=detect_leaks=1 "LSAN_OPTIONS=suppressions=$SUPPRESSIONS:print_suppressions=0" \
  "QOR_PLAY=$WORK/order_menu.play"
if [ "$code" -ne 143 ] || grep -q "LeakSanitizer" "$WORK/program.err"; then
  echo "SIGTERM with the order menu open: exit $code, expected 143 and nothing left behind"
  grep -v '^minwin: mouse' "$WORK/program.err" | head -n 20
  exit 1
fi
echo "SIGINT and SIGTERM end the program"
