#!/usr/bin/env bash
# The memory an install of MORVEL keeps, as MEM shows it at the prompt: the blocks MORVEL owns
# (its program block is the kept size) and the free memory left; conventional (-c) by default,
# swapping with -s (to the swap files: the machine has no expanded or extended memory, and what
# stays is the same for every store). The goal for a swapping install: 6.5 KB (6656 bytes) or less.
#
#   bench/resident_footprint.sh [BUILD_DIR [-c|-s]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
mode=${2:--c}
case "$mode" in -c | -s) ;; *) echo "usage: $0 [BUILD_DIR [-c|-s]]" >&2; exit 2 ;; esac
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
printf '14 \r\n03/15/1993\r\nMon Dentist\r\n' > "$work/COMEVENT"
screen=$("$build/morvel" --drive-c "$work" --date 1993-03-15 --screen --keys '"mem" ENTER SNAP "exit" ENTER' "$mode")
echo "$screen" | awk '
  /^--$/ { exit }
  $2 == "MORVEL" { printf "MORVEL %-11s %7d bytes (%d paragraphs) at %s\n", $3, $4, $5, $1; total += $4; n++ }
  / bytes \(.*\) free$/ { free = $1 }
  END {
    if (n == 0) { print "MEM listed no block of MORVEL" > "/dev/stderr"; exit 1 }
    printf "MORVEL resident in all: %d bytes (%.2f KB); free after the install: %d bytes\n", total, total / 1024, free
  }'
