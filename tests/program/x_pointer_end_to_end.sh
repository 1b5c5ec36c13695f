#!/bin/sh
# The galaxy screen played with the X server's own pointer: the real program in a window of the X server in
# DISPLAY (xvfb-run), its pointer moved and clicked by xdotool, so the moves and presses come through the
# server and SDL's X11 driver as a person's do, not put into SDL's queue. The play script (QOR_PLAY) only
# waits and looks: the main menu's New Game (Alliance) clicked, the galaxy screen, then a hover and a click
# on the middle of sector 1 (Core reach 1) open its sector window. Fails naming the first row that did not
# happen; exits 77 (skipped) without xdotool. The rows that wait for xdotool wait long: the play clock runs
# a sixtieth of a second a pump, far faster than the shell's real seconds.
# usage: x_pointer_end_to_end.sh PROGRAM INSTALL_TOOL WORK
set -u
PROGRAM=$1
INSTALL_TOOL=$2
WORK=$3
command -v xdotool >/dev/null 2>&1 || { echo "xdotool is not installed"; exit 77; }
rm -rf "$WORK"
mkdir -p "$WORK"
"$INSTALL_TOOL" "$WORK/install" >"$WORK/install.log" 2>&1 || { echo "the installation was not written"; exit 1; }
cat >"$WORK/pointer.play" <<'ROWS'
phase menu within 300
frames 30
phase galaxy within 3600    # xdotool: New Game, Alliance
ticks 2 within 600
frames 30
window sector within 3600   # xdotool: a move onto sector 1, a move inside it and a click
ROWS
SUPPRESSIONS=$(cd "$(dirname "$0")/../../scripts" && pwd)/lsan.supp
cd "$WORK" || exit 1
# QOR_DETERMINISTIC: the same galaxy every run, whose sector 1 has its middle at (263, 116) of the surface
# (where the play test's `click sector:1` aims); at scale 1 the window's points are the surface's.
env QOR_DETERMINISTIC=1 SDL_VIDEO_DRIVER=x11 SDL_VIDEODRIVER=x11 SDL_AUDIO_DRIVER=dummy QOR_MINWIN_SCALE=1 \
  "LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$SUPPRESSIONS}" "QORVESSAN_CONFIG=$WORK/install/config.ini" \
  "QOR_PLAY=$WORK/pointer.play" "$PROGRAM" >"$WORK/program.out" 2>"$WORK/program.err" &
pid=$!

# Waits until the play has passed its row $1 (or the program ended); false when it ended first.
passed() {
  waited=0
  until grep -q "^QOR_PLAY: line $1: " "$WORK/program.out" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || return 1
    waited=$((waited + 1))
    [ "$waited" -lt 3000 ] || return 1
    sleep 0.2
  done
}
# Moves the X pointer to a point of the game's window.
point_at() {
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.3
}

if passed 2; then
  window=$(xdotool search --class qorvessan | tail -n 1)
  point_at 460 330
  point_at 467 334
  xdotool click 1
  if passed 5; then
    point_at 255 110
    point_at 263 116
    xdotool click 1
  fi
fi
wait "$pid"
code=$?
if [ "$code" -ne 0 ] || ! grep -q '^QOR_PLAY: all [0-9]* steps happened$' "$WORK/program.out"; then
  echo "the program exited $code:"
  grep "did not happen" "$WORK/program.out" | tail -n 1
  grep -v '^minwin: mouse' "$WORK/program.err" | tail -n 10
  exit 1
fi
tail -n 1 "$WORK/program.out"
