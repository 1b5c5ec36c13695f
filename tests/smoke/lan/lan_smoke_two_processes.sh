#!/bin/sh
# The two-process LAN self-test as its watching script runs it: a host and a guest of the program, each
# with its own configuration and LAN save folder, play one campaign over 127.0.0.1 and leave host.json and
# guest.json. Run inside a private network namespace (run_in_network_namespace.sh).
# usage: lan_smoke_two_processes.sh PROGRAM INSTALL_TOOL WORK, INSTALL_TOOL being qor_synthetic_install, which
# writes the installation.
set -u
PROGRAM=$1
INSTALL_TOOL=$2
WORK=$3
# Long enough for a campaign to pass its 200 days under the sanitizers; every run stops by itself.
TIMEOUT=150
failures=0

rm -rf "$WORK"
mkdir -p "$WORK"
if ! "$INSTALL_TOOL" "$WORK/install" >"$WORK/install.log" 2>&1; then
  echo "the installation was not written:"
  cat "$WORK/install.log"
  exit 1
fi

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# launch RUN ROLE PORT [NAME=VALUE...]: one instance in the background, its own configuration and working
# folder under WORK/RUN/ROLE, its LAN save folder there too unless SAVES names one; its output in ROLE.out,
# its exit code in ROLE.code.
launch() {
  run=$1
  role=$2
  port=$3
  shift 3
  dir="$WORK/$run/$role"
  saves=${SAVES:-$dir/saves}
  mkdir -p "$dir" "$saves"
  { cat "$WORK/install/config.ini"; echo "multiplayer_save_dir=$saves"; } >"$dir/config.ini"
  (
    cd "$dir" || exit 1
    env SDL_VIDEO_DRIVER=dummy SDL_AUDIO_DRIVER=dummy "QORVESSAN_CONFIG=$dir/config.ini" "QOR_LAN_SMOKE=$role" \
      "QOR_LAN_SMOKE_OUTPUT=$WORK/$run/report" "QOR_LAN_SMOKE_PORT=$port" "QOR_LAN_SMOKE_TIMEOUT=$TIMEOUT" "$@" \
      "$PROGRAM" >"$WORK/$run/$role.out" 2>&1
    echo $? >"$WORK/$run/$role.code"
  ) &
}

# hosting RUN: waits (at most 60 s) for the host's first heartbeat, which comes after it started listening:
# a guest that joins earlier is refused and does not try again. A host that ended before it is not waited
# for.
hosting() {
  tries=0
  while [ $tries -lt 1200 ] && [ ! -f "$WORK/$1/host.code" ] && ! grep -q heartbeat "$WORK/$1/host.out" 2>/dev/null; do
    sleep 0.05
    tries=$((tries + 1))
  done
}

# expect RUN ROLE CODE TEXT...: the exit code, and each text on a line of the role's report.
expect() {
  run=$1
  role=$2
  code=$3
  shift 3
  got=$(cat "$WORK/$run/$role.code" 2>/dev/null)
  if [ "$got" != "$code" ]; then
    fail "$run: $role exited ${got:-?}, expected $code"
    grep -v heartbeat "$WORK/$run/$role.out" | tail -n 20
  fi
  report="$WORK/$run/report/$role.json"
  if [ ! -f "$report" ]; then
    fail "$run: no $role.json"
    return
  fi
  for text in "$@"; do
    grep -qF -- "$text" "$report" || fail "$run: $role.json lacks $text"
  done
}

json_string() {
  sed -n "s/^  \"$2\": \"\(.*\)\",\{0,1\}\$/\1/p" "$1"
}

# The runs are independent but for the resumed one, which follows the first from its checkpoint: each chain
# of runs plays side by side with the others, on its own ports and folders, and their expectations are
# checked once all have ended.

# A campaign of side 1, the guest's rename, the reconnect and a paused manual checkpoint; then that campaign
# resumed from its manual checkpoint in the host's own save folder, which still lists that checkpoint, and
# played to its end on side 1: 17, mirrored 18.
(
  launch plain host 47631
  hosting plain
  launch plain guest 47631
  wait
  checkpoint=$(json_string "$WORK/plain/report/host.json" checkpoint 2>/dev/null)
  SAVES="$WORK/plain/host/saves"
  launch resumed host 47634 QOR_LAN_SMOKE_ENDGAME=1 "QOR_LAN_SMOKE_RESUME=$checkpoint"
  unset SAVES
  hosting resumed
  launch resumed guest 47634 QOR_LAN_SMOKE_ENDGAME=1
  wait
) &

# A battle fought on the host, the guest's done vote.
(
  launch battle host 47632 QOR_LAN_SMOKE_BATTLE=1
  hosting battle
  launch battle guest 47632 QOR_LAN_SMOKE_BATTLE=1
  wait
) &

# The end of the campaign with the host on side 2: the host's outcome 16, mirrored as 19.
(
  launch endgame host 47633 QOR_LAN_SMOKE_ENDGAME=1 QOR_LAN_SMOKE_HOST_SIDE=2
  hosting endgame
  launch endgame guest 47633 QOR_LAN_SMOKE_ENDGAME=1
  wait
) &

# A resume file that does not exist ends the host at the campaign's start; its guest waits to its deadline.
# A guest alone ends at its deadline; a host side other than 1 or 2 is the report's error at once. These
# runs only wait.
(
  TIMEOUT=3
  launch missing host 47635 "QOR_LAN_SMOKE_RESUME=$WORK/no-such-checkpoint.qcp"
  hosting missing
  launch missing guest 47635
  TIMEOUT=2
  launch alone guest 47636
  launch side host 47637 QOR_LAN_SMOKE_HOST_SIDE=3
  launch side0 host 47638 QOR_LAN_SMOKE_HOST_SIDE=0
  wait
) &
wait

expect plain host 0 '"success": true,' '"rename_applied": true,' '"manual_checkpoint": true,' '"resumed": false,'
expect plain guest 0 '"success": true,' '"guest_order_sent": true,' '"reconnect_verified": true,' \
  '"rename_applied": true,'
checkpoint=$(json_string "$WORK/plain/report/host.json" checkpoint 2>/dev/null)
case "$checkpoint" in
  */plain/host/saves/manual-*.qcp) [ -f "$checkpoint" ] || fail "plain: the manual checkpoint $checkpoint is missing" ;;
  *) fail "plain: the host's checkpoint is '$checkpoint'" ;;
esac

expect battle host 0 '"success": true,' '"battle_completed": true,'
expect battle guest 0 '"success": true,' '"battle_vote_submitted": true,'
grep -q "^LAN smoke host prepared an opposing-fleet battle.\$" "$WORK/battle/host.out" ||
  fail "battle: the host did not say it prepared the battle"

# The guests of the runs to the end of the campaign saw the pause and the copy before it ended.
expect endgame host 0 '"success": true,' '"endgame_completed": true,' '"movie_state": 16,' '"lan_closed": true,'
expect endgame guest 0 '"success": true,' '"endgame_completed": true,' '"movie_state": 19,' '"lan_closed": true,' \
  '"rename_applied": true,' '"manual_checkpoint": true,'
grep -q "^LAN smoke host triggering victory movie state 16\$" "$WORK/endgame/host.out" ||
  fail "endgame: the host did not say it triggered movie state 16"

expect resumed host 0 '"success": true,' '"resumed": true,' '"movie_state": 17,'
expect resumed guest 0 '"success": true,' '"movie_state": 18,' '"rename_applied": true,' '"manual_checkpoint": true,'
[ "$(json_string "$WORK/resumed/report/host.json" checkpoint 2>/dev/null)" != "$checkpoint" ] ||
  fail "resumed: the host took the first run's checkpoint for its own"

expect missing host 1 '"success": false,' '"error": "requested resume checkpoint does not exist",' '"resumed": false,'
expect missing guest 1 '"error": "timed out waiting for the LAN campaign smoke phases",'
expect alone guest 1 '"success": false,' '"error": "timed out waiting for the LAN campaign smoke phases",'
grep -q "^LAN smoke guest failed: timed out waiting for the LAN campaign smoke phases, tick 0, accepted orders 0\$" \
  "$WORK/alone/guest.out" || fail "alone: the guest's result line"
for run in side side0; do
  expect $run host 1 '"success": false,' '"error": "QOR_LAN_SMOKE_HOST_SIDE must be 1 or 2",'
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failed checks"
  exit 1
fi
echo "the two-process LAN self-test passed"
