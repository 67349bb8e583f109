#!/usr/bin/env bash
# CPU time that MORVEL uses while it waits ten seconds for a key at its main screen, in a real
# terminal (tmux). An idle machine sleeps until the next timer tick or key (or, while blinking
# characters are shown, the next half of the blink). KEYS, tmux key names, are typed first:
# M-c opens the calendar, whose today blinks. With --resident first, MORVEL is installed with -c
# and the machine idles at the DOS prompt instead, MORVEL's hooks in place.
#
#   bench/idle_cpu.sh [--resident] [BUILD_DIR [KEYS...]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
resident=
if [ "${1:-}" = --resident ]; then
  resident=-c
  shift
fi
build=${1:-$root/build}
shift $(($# > 0 ? 1 : 0))
work=$(mktemp -d)
socket=morvel-idle-$$
trap 'tmux -L $socket kill-server 2>/dev/null || true; chmod -R u+w "$work"; rm -rf "$work"' EXIT
printf '14 \r\n03/16/1993\r\nTue dentist\r\n' > "$work/COMEVENT"
tmux -L "$socket" new-session -d -x 100 -y 30 "$build/morvel --drive-c $work --date 1993-03-15 $resident"
sleep 1
if [ $# -gt 0 ]; then
  tmux -L "$socket" send-keys "$@"
  sleep 1
fi
pid=$(pgrep -n -f "$build/morvel --drive-c $work")
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep 10
after=$(ticks)
hz=$(getconf CLK_TCK)
where=${resident:+at the prompt with MORVEL resident}
awk -v t=$((after - before)) -v hz="$hz" -v where="${where:-at the main screen}" \
  'BEGIN { printf "CPU over 10 s of waiting %s: %.3f s (%.2f%%)\n", where, t / hz, t / hz / 10 * 100 }'
if [ -n "$resident" ]; then
  tmux -L "$socket" send-keys -l exit
  tmux -L "$socket" send-keys Enter
else
  tmux -L "$socket" send-keys Escape
fi
