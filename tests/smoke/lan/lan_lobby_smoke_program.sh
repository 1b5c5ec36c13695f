#!/bin/sh
# The LAN lobby self-test as the program runs it, on an invented installation and SDL's offscreen driver:
# three captures of three different lobby states, exit 0. Run inside a private network namespace
# (run_in_network_namespace.sh): the lobby scans the network.
# usage: lan_lobby_smoke_program.sh PROGRAM INSTALL_TOOL WORK [PICTURE_CHECK], INSTALL_TOOL being
# qor_synthetic_install, which writes the installation; with PICTURE_CHECK (the smoke_tests program) the
# lobby as it opens (host.bmp, which shows no address of this computer) is also compared with its committed
# picture in smoke/lan/lobby_screens pixel for pixel.
set -u
PROGRAM=$1
INSTALL_TOOL=$2
WORK=$3
PICTURE_CHECK=${4:-}
rm -rf "$WORK"
mkdir -p "$WORK"
if ! "$INSTALL_TOOL" "$WORK/install" >"$WORK/install.log" 2>&1; then
  echo "the installation was not written:"
  cat "$WORK/install.log"
  exit 1
fi
SUPPRESSIONS=$(cd "$(dirname "$0")/../../../scripts" && pwd)/lsan.supp
cd "$WORK" || exit 1
# The program's own leaks fail the run; the system libraries' that SDL unloads before the check do not.
env SDL_VIDEO_DRIVER=offscreen SDL_AUDIO_DRIVER=dummy "LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$SUPPRESSIONS}" \
  "QORVESSAN_CONFIG=$WORK/install/config.ini" "QOR_LAN_LOBBY_SMOKE=$WORK/captures" "$PROGRAM" >"$WORK/program.out" 2>&1
code=$?
if [ "$code" -ne 0 ]; then
  echo "the program exited $code:"
  tail -n 20 "$WORK/program.out"
  exit 1
fi
for name in host hosting join; do
  [ -s "$WORK/captures/$name.bmp" ] || { echo "no $name.bmp"; exit 1; }
done
if cmp -s "$WORK/captures/host.bmp" "$WORK/captures/hosting.bmp" ||
  cmp -s "$WORK/captures/hosting.bmp" "$WORK/captures/join.bmp" ||
  cmp -s "$WORK/captures/host.bmp" "$WORK/captures/join.bmp"; then
  echo "two captures are the same picture: a click did not change the lobby"
  exit 1
fi
# The red, green and blue of one pixel of a capture (a BMP of 24 or 32 bits a pixel, bottom-up or top-down).
pixel() {
  offset=$(od -An -tu4 -j10 -N4 "$1" | tr -d ' ')
  width=$(od -An -tu4 -j18 -N4 "$1" | tr -d ' ')
  height=$(od -An -td4 -j22 -N4 "$1" | tr -d ' ')
  bits=$(od -An -tu2 -j28 -N2 "$1" | tr -d ' ')
  if [ "$height" -lt 0 ]; then row=$3; else row=$((height - 1 - $3)); fi
  at=$((offset + row * ((width * bits / 8 + 3) / 4 * 4) + $2 * bits / 8))
  set -- $(od -An -tu1 -j"$at" -N3 "$1")
  echo "$3 $2 $1"
}
# The screen's own colours on screen, as the running program shows them after its palette was reset on the
# way into the lobby: background, grid line, the pressed Host tab's outline and fill, the Join tab, the left
# panel's border and fill, the disabled Ready Up button and the status panel.
for check in "5 5 7 14 25" "0 62 16 34 49" "24 73 54 213 207" "30 90 19 61 69" "200 90 19 38 56" \
    "24 116 42 78 101" "26 118 13 27 42" "400 440 14 23 33" "300 400 10 22 33"; do
  set -- $check
  got=$(pixel "$WORK/captures/host.bmp" "$1" "$2")
  if [ "$got" != "$3 $4 $5" ]; then
    echo "host.bmp at $1,$2 shows $got, not the lobby's colour $3 $4 $5"
    exit 1
  fi
done
if [ -n "$PICTURE_CHECK" ]; then
  SOURCE=$(cd "$(dirname "$0")/../../.." && pwd)
  if ! env "QOR_PLAY_SCREENS=$WORK/captures" "QOR_TEST_SRCDIR=$SOURCE" "$PICTURE_CHECK" --gtest_also_run_disabled_tests \
      --gtest_filter=PlayScreensTest.DISABLED_TheLanLobbyMatchesItsPicture >"$WORK/pictures.out" 2>&1; then
    echo "a capture differs from its committed picture:"
    grep -E "Failure|differ|actual" "$WORK/pictures.out" | head -n 10
    exit 1
  fi
fi
echo "the program's LAN lobby self-test passed"
