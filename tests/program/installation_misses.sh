#!/bin/sh
# What one run of the program with its miss trace on (QOR_MISS_TRACE) looked up and the invented
# installation lacks: the run's traced lines, one miss a line, without those the installation leaves out by
# design. The lookup check (installation_lookups.sh) and the plays (play_end_to_end.sh) both read their runs
# through it.
# usage: installation_misses.sh INSTALL ERR, INSTALL the installation's folder, ERR the run's standard error.
set -u
INSTALL=$1
ERR=$2

# What the program may look for and not find by design of the installation: string 19872 of the strategy
# texts, which the galaxy map asks for only to learn whether its sector labels put the word before the name
# (any text there says they do; the English texts do not).
ALLOWED='^string 19872 of .*orbword\.dll$'

TRACED=$(grep "^QOR_MISS_TRACE: " "$ERR" | sed "s|^QOR_MISS_TRACE: ||" | grep -v -i -E "$ALLOWED")

# The message index looks for a notice's picture among the strategy screens' pictures first and then in the
# encyclopedia, where a character's portrait is: a strategy picture that the strategy library lacks is
# found when the encyclopedia's picture library names it (no miss of that string) and its file is there.
found_in_encyclopedia() {
  ! printf '%s\n' "$TRACED" | grep -q -i -x "string $1 of LOREPICT\.DLL" &&
    [ -n "$(find "$INSTALL" -iname "$(printf 'E%04X.BMP' $((($1 & 4095) | 4096)))" | head -n 1)" ]
}

[ -n "$TRACED" ] || exit 0
printf '%s\n' "$TRACED" | while IFS= read -r line; do
  case $line in
    "bitmap "*" of ORBVIEW.DLL")
      id=${line#bitmap }
      found_in_encyclopedia "${id%% *}" && continue
      ;;
  esac
  echo "$line"
done
