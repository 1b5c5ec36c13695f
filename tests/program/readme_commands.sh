#!/usr/bin/env bash
# Every command the README shows, so that none of them goes stale: the program's commands run as a reader
# runs them, in a folder laid out like the clone after scripts/match (build/rel with the program and the
# installation writer, build/match with an invented installation, build/asan the test build); the long
# ones are checked without running them: a script must be there and parse, a CTest or GoogleTest filter
# must select something. Besides: the environment variables the README names exist in the code or the
# scripts, the keys of its tables are keys the code reads, every key of the headless runner's grammar is
# shown in a command that runs, and its links lead to files.
# An HTML comment "<!-- check: exit N -->" before a code block gives its commands' exit code (default 0);
# "<!-- check: keeps running -->" marks an interactive command, which must still run after a few seconds.
# usage: readme_commands.sh SOURCE_DIR PROGRAM INSTALL_TOOL BUILD_DIR WORK
set -u
src=$1
program=$2
install_tool=$3
build=$4
work=$5
readme="$src/README.md"
# Scripts the README announces that a later change adds; each still has to parse once it is there.
pending_scripts=""
status=0
fail() {
  echo "README: $*"
  status=1
}

rm -rf "$work"
mkdir -p "$work/build/rel/src" "$work/build/rel/tools"
ln -s "$program" "$work/build/rel/src/qorvessan"
ln -s "$install_tool" "$work/build/rel/tools/qor_synthetic_install"
ln -s "$build" "$work/build/asan"
if ! "$install_tool" "$work/build/match" >"$work/install.log" 2>&1; then
  echo "the invented installation was not written:"
  cat "$work/install.log"
  exit 1
fi

# The commands of the sh blocks: one line each, continuations joined, comments dropped, each after its
# block's check (or "-").
commands=$(awk '
  /^<!-- check: .* -->$/ { pending = $0; sub(/^<!-- check: /, "", pending); sub(/ -->$/, "", pending); next }
  /^```sh$/ { inside = 1; check = pending == "" ? "-" : pending; pending = ""; line = ""; next }
  /^```/ { inside = 0; pending = ""; next }
  !inside { if (NF) pending = ""; next }
  {
    text = $0
    sub(/^[ \t]+/, "", text)
    if (line == "" && (text == "" || text ~ /^#/)) next
    if (text ~ /\\$/) { sub(/\\$/, "", text); line = line text; next }
    line = line text
    sub(/[ \t]+#.*$/, "", line)
    print check "\t" line
    line = ""
  }' "$readme")
[ -n "$commands" ] || fail "no commands found"

# The program's environment: nothing of the caller's game, no screen, no sound; leaks are the unit tests'
# to find, the libraries' own at exit would only change the exit code.
run_env=(env -i "PATH=$PATH" "HOME=$work/home" "LANG=C.UTF-8" "TMPDIR=${TMPDIR:-/tmp}"
         SDL_VIDEO_DRIVER=offscreen SDL_VIDEODRIVER=offscreen SDL_AUDIO_DRIVER=dummy
         "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "UBSAN_OPTIONS=${UBSAN_OPTIONS:-}")
mkdir -p "$work/home"
run_count=0
sim_texts=""
while IFS=$'\t' read -r check line; do
  read -ra words <<<"$line"
  first=""
  for word in "${words[@]}"; do
    case "$word" in
      *=*) [ -z "$first" ] && continue ;;
    esac
    first=$word
    break
  done
  case "$first" in
    scripts/*)
      name=${first#scripts/}
      if [ ! -f "$src/scripts/$name" ]; then
        case " $pending_scripts " in
          *" $name "*) echo "README: $first is announced and not there yet" ;;
          *) fail "$first does not exist" ;;
        esac
        continue
      fi
      bash -n "$src/scripts/$name" || fail "$first does not parse"
      for word in "${words[@]}"; do
        case "$word" in
          *=*) grep -q "${word%%=*}" "$src/scripts/$name" || fail "$first never reads ${word%%=*}" ;;
          *) break ;;
        esac
      done
      ;;
    build/rel/src/qorvessan | build/rel/tools/qor_synthetic_install)
      run_count=$((run_count + 1))
      case "$line" in *QOR_SIM=*) sim_texts="$sim_texts ${line#*QOR_SIM=}" ;; esac
      out="$work/command$run_count.out"
      if [ "$check" = "keeps running" ]; then
        (cd "$work" && exec setsid "${run_env[@]}" bash -c "$line") >"$out" 2>&1 &
        pid=$!
        sleep 8
        if kill -0 "$pid" 2>/dev/null; then
          # The group goes at once: the program's own end on a signal has an entry of its own.
          kill -KILL -- "-$pid" 2>/dev/null
          wait "$pid" 2>/dev/null
        else
          wait "$pid"
          fail "this command ended with $? instead of running on: $line"
          tail -n 20 "$out"
        fi
        continue
      fi
      expected=0
      case "$check" in "exit "*) expected=${check#exit } ;; esac
      (cd "$work" && timeout 300 "${run_env[@]}" bash -c "$line") >"$out" 2>&1
      code=$?
      if [ "$code" -ne "$expected" ]; then
        fail "this command exited $code, not $expected: $line"
        tail -n 20 "$out"
      fi
      ;;
    cd)
      case "$line" in
        "cd build/asan && ctest "*)
          listed=$(cd "$work" && bash -c "$line -N" 2>&1 | sed -n 's/^Total Tests: //p')
          [ "${listed:-0}" -gt 0 ] || fail "this selects no CTest entry: $line"
          ;;
        *) fail "no way to check: $line" ;;
      esac
      ;;
    build/asan/tests/*)
      listed=$(cd "$work" && bash -c "$line --gtest_list_tests" 2>&1 | grep -c '^  ')
      [ "${listed:-0}" -gt 0 ] || fail "this selects no test case: $line"
      ;;
    *) fail "no way to check: $line" ;;
  esac
done <<<"$commands"

# Every key of the runner's grammar appears in a command that ran.
for key in $(grep -oE 'key == "[a-z0-9]+"' "$src/src/app/qor_sim_run.cpp" | sed 's/key == "//; s/"//' | sort -u); do
  case "$sim_texts" in
    *"$key:"*) ;;
    *) fail "no command shows the QOR_SIM key $key" ;;
  esac
done

# The environment variables it names are read somewhere.
for name in $(grep -oE '\b(QOR|SDL|MW)_[A-Z0-9_]*[A-Z0-9]\b|\bQORVESSAN_CONFIG\b' "$readme" | sort -u); do
  grep -rqwF "$name" "$src/src" "$src/scripts" || fail "$name is read nowhere"
done

# The keys in the first column of its tables are keys the code knows (a dotted key by its last part).
for key in $(grep -E '^\| `[a-z]' "$readme" | cut -d'|' -f2 | grep -oE '`[a-z][a-z0-9_.]*`' | tr -d '`' | sort -u); do
  grep -rqF "\"${key##*.}\"" "$src/src" || fail "the key $key is read nowhere"
done

# Its links lead to files.
for target in $(grep -oE '\]\([^)#:]+\)' "$readme" | sed 's/^](//; s/)$//' | sort -u); do
  [ -e "$src/$target" ] || fail "the link $target leads nowhere"
done

[ "$status" -eq 0 ] && echo "README: $run_count commands ran as shown"
exit "$status"
