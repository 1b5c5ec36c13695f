#!/bin/sh
# The play test: the real program on an invented installation, from its main menu, played by the committed
# play script (QOR_PLAY) through SDL's own event queue, as a person's clicks and keys come in. It fails on
# the first row that does not happen, naming it, and leaves the screens the script looked at in WORK/screens.
# Its miss trace is on (QOR_MISS_TRACE): a play that looks up anything the installation lacks fails after its
# run, naming the first miss (installation_misses.sh), every miss listed in WORK/misses.txt.
# usage: play_end_to_end.sh PROGRAM INSTALL_TOOL WORK SCRIPT [x11], INSTALL_TOOL being qor_synthetic_install;
# with x11 the program runs in a window of the X server in DISPLAY (xvfb-run), else on SDL's offscreen driver.
# With QOR_PLAY_STOPS_AT=N in the environment the script must fail at its line N: the program ends with the
# self-test code 9 and names that row as not having happened.
# With QOR_PLAY_TWICE=1 the play runs twice, each on its own installation (WORK/first, WORK/second), and its
# rows must happen at the same pumps both times: the play clock makes a run the same on any machine.
set -u
PROGRAM=$1
INSTALL_TOOL=$2
WORK=$3
SCRIPT=$4
DRIVER=${5:-offscreen}
if [ "${QOR_PLAY_TWICE:-}" = 1 ]; then
  rm -rf "$WORK"
  for run in first second; do
    QOR_PLAY_TWICE= sh "$0" "$PROGRAM" "$INSTALL_TOOL" "$WORK/$run" "$SCRIPT" "$DRIVER" || exit 1
    grep '^QOR_PLAY: line [0-9]*: .*, pump [0-9]*)$' "$WORK/$run/program.out" >"$WORK/$run.rows"
  done
  if ! cmp -s "$WORK/first.rows" "$WORK/second.rows"; then
    echo "the second run's rows happened at other pumps:"
    diff "$WORK/first.rows" "$WORK/second.rows" | head -n 10
    exit 1
  fi
  echo "both runs: $(wc -l <"$WORK/first.rows") rows at the same pumps"
  exit 0
fi
rm -rf "$WORK"
mkdir -p "$WORK"
if ! "$INSTALL_TOOL" "$WORK/install" >"$WORK/install.log" 2>&1; then
  echo "the installation was not written:"
  cat "$WORK/install.log"
  exit 1
fi
# In a window the battle screen draws through the renderer: the software one, as a user may choose in the
# settings file, draws its pictures the same on every machine.
# The key goes first, before the file's [registry] section.
if [ "$DRIVER" = x11 ]; then
  { echo "renderer=software"; cat "$WORK/install/config.ini"; } >"$WORK/config.ini" && mv "$WORK/config.ini" "$WORK/install/config.ini"
fi
SUPPRESSIONS=$(cd "$(dirname "$0")/../../scripts" && pwd)/lsan.supp
MISSES=$(cd "$(dirname "$0")" && pwd)/installation_misses.sh
cd "$WORK" || exit 1
# QOR_DETERMINISTIC: the same galaxy every run, which the rows' points and days are written for.
# The program's own leaks fail the run; the system libraries' that SDL unloads before the check do not.
env QOR_MISS_TRACE=1 QOR_DETERMINISTIC=1 SDL_VIDEO_DRIVER="$DRIVER" SDL_VIDEODRIVER="$DRIVER" SDL_AUDIO_DRIVER=dummy QOR_MINWIN_SCALE=1 \
  "LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$SUPPRESSIONS}" "QORVESSAN_CONFIG=$WORK/install/config.ini" \
  "QOR_PLAY=$SCRIPT" "QOR_PLAY_OUTPUT=$WORK/screens" "$PROGRAM" >"$WORK/program.out" 2>"$WORK/program.err"
code=$?
if [ -n "${QOR_PLAY_STOPS_AT:-}" ]; then
  if [ "$code" -eq 9 ] && grep -q "^QOR_PLAY: line $QOR_PLAY_STOPS_AT: .* did not happen" "$WORK/program.out"; then
    grep "did not happen" "$WORK/program.out" | tail -n 1
    exit 0
  fi
  echo "the play did not stop at line $QOR_PLAY_STOPS_AT (exit $code):"
  tail -n 3 "$WORK/program.out"
  exit 1
fi
if [ "$code" -ne 0 ]; then
  echo "the program exited $code:"
  grep -v '^minwin: mouse' "$WORK/program.err" | tail -n 10
  tail -n 5 "$WORK/program.out"
  exit 1
fi
grep -q '^QOR_PLAY: all [0-9]* steps happened$' "$WORK/program.out" || { echo "the script did not end"; exit 1; }
sh "$MISSES" "$WORK/install" "$WORK/program.err" >"$WORK/misses.txt"
if [ -s "$WORK/misses.txt" ]; then
  echo "the play looked up what the installation lacks: $(head -n 1 "$WORK/misses.txt")"
  echo "($(wc -l <"$WORK/misses.txt") misses in all, listed in $WORK/misses.txt)"
  exit 1
fi
tail -n 1 "$WORK/program.out"
