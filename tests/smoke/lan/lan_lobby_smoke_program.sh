#!/bin/sh
# The LAN lobby self-test as the program runs it, on an invented installation and SDL's offscreen driver:
# three captures of three different lobby states, exit 0. Run inside a private network namespace
# (run_in_network_namespace.sh): the lobby scans the network.
# usage: lan_lobby_smoke_program.sh PROGRAM WRITER WORK, WRITER being the test program whose disabled case
# writes an installation with the strategy screens' libraries.
set -u
PROGRAM=$1
WRITER=$2
WORK=$3
rm -rf "$WORK"
mkdir -p "$WORK"
if ! QOR_UI_SMOKE_INSTALL="$WORK/install" "$WRITER" --gtest_also_run_disabled_tests \
    --gtest_filter=DISABLED_UiSmokeInstall.* >"$WORK/install.log" 2>&1; then
  echo "the installation was not written:"
  cat "$WORK/install.log"
  exit 1
fi
cd "$WORK" || exit 1
# Leaks are the unit tests' to find; the libraries' own at exit would end this run with the sanitizer's code.
env SDL_VIDEO_DRIVER=offscreen SDL_AUDIO_DRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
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
echo "the program's LAN lobby self-test passed"
