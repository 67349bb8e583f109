#!/usr/bin/env bash
# CPU time that MORVEL uses while it waits ten seconds for a key at its main screen, in a real
# terminal (tmux). An idle machine sleeps until the next timer tick or key (or, while blinking
# characters are shown, the next half of the blink). KEYS, tmux key names, are typed first:
# M-c opens the calendar, whose today blinks.
#
#   bench/idle_cpu.sh [BUILD_DIR [KEYS...]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift $(($# > 0 ? 1 : 0))
work=$(mktemp -d)
socket=morvel-idle-$$
trap 'tmux -L $socket kill-server 2>/dev/null || true; chmod -R u+w "$work"; rm -rf "$work"' EXIT
printf '14 \r\n03/16/1993\r\nTue dentist\r\n' > "$work/COMEVENT"
tmux -L "$socket" new-session -d -x 100 -y 30 "$build/morvel --drive-c $work --date 1993-03-15"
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
awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "CPU over 10 s of waiting: %.3f s (%.2f%%)\n", t / hz, t / hz / 10 * 100 }'
tmux -L "$socket" send-keys Escape
