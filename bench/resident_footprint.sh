#!/usr/bin/env bash
# The memory a conventional install of MORVEL keeps, as MEM shows it at the prompt: the blocks
# MORVEL owns (its program block is the kept size) and the free memory left.
#
#   bench/resident_footprint.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
printf '14 \r\n03/15/1993\r\nMon Dentist\r\n' > "$work/COMEVENT"
screen=$("$build/morvel" --drive-c "$work" --date 1993-03-15 --screen --keys '"mem" ENTER SNAP "exit" ENTER' -c)
echo "$screen" | awk '
  /^--$/ { exit }
  $2 == "MORVEL" { printf "MORVEL %-11s %7d bytes (%d paragraphs) at %s\n", $3, $4, $5, $1; total += $4; n++ }
  / bytes \(.*\) free$/ { free = $1 }
  END {
    if (n == 0) { print "MEM listed no block of MORVEL" > "/dev/stderr"; exit 1 }
    printf "MORVEL resident in all: %d bytes; free after the install: %d bytes\n", total, free
  }'
