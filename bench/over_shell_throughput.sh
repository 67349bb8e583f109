#!/usr/bin/env bash
# How fast the shell's output goes through MORVEL over the shell: `cat` of a 50 MB text file in
# `bash --norc` run by `morvel --over-shell` in a tmux window, beside the same `cat` in the same
# bash straight in a tmux window of the same size, in the same tmux server. The shell times each
# cat itself (date +%s%N before and after, written to a file, not to the screen); the runs
# alternate between the two windows, one at a time, and the medians and their ratio are printed.
# Both windows must end showing the same screen: the file's last lines and the prompt.
#
#   bench/over_shell_throughput.sh [BUILD_DIR]
#
# RUNS (default 5) sets the runs per window, MEGABYTES (default 50) the file's size. Goal: the
# ratio within 1.2.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-5}
megabytes=${MEGABYTES:-50}
columns=100
rows=30
work=$(mktemp -d)
socket=morvel-throughput-$$
trap 'tmux -L $socket kill-server 2>/dev/null || true; chmod -R u+w "$work"; rm -rf "$work"' EXIT
mkdir -p "$work/c"
printf '14 \r\n03/15/1993\r\nMon Dentist\r\n' > "$work/c/COMEVENT"

# Numbered lines of text, whole lines up to the size asked for.
file=$work/big.txt
line_bytes=$(printf 'line %09d of the throughput file, some text to fill a terminal row\n' 1 | wc -c)
lines=$((megabytes * 1024 * 1024 / line_bytes))
seq -f 'line %09g of the throughput file, some text to fill a terminal row' 1 "$lines" > "$file"

shell="bash --norc --noprofile"
env="PS1='SH\$ ' HISTFILE=/dev/null"
tmux -L "$socket" new-session -d -x "$columns" -y "$rows" -s morvel \
  "$env $build/morvel --over-shell --shell-command '$shell' --drive-c $work/c --date 1993-03-15"
tmux -L "$socket" new-session -d -x "$columns" -y "$rows" -s plain "$env $shell"

# Waits until the window's screen has a line that the pattern (grep's, anchored at the start) matches.
wait_for_line() {
  local window=$1 text=$2
  for _ in $(seq 600); do
    tmux -L "$socket" capture-pane -p -t "$window" | grep -q "^$text" && return 0
    sleep 0.1
  done
  echo "the $window window never showed '$text':" >&2
  tmux -L "$socket" capture-pane -p -t "$window" >&2
  return 1
}

# One timed cat in a window; waits until its time is written and the prompt is back.
timed_cat() {
  local window=$1 times=$work/$1.times
  local before
  before=$( (cat "$times" 2>/dev/null || true) | wc -l)
  tmux -L "$socket" send-keys -t "$window" -l \
    "t0=\$(date +%s%N); cat $file; t1=\$(date +%s%N); echo \$((t1 - t0)) >> $times"
  tmux -L "$socket" send-keys -t "$window" Enter
  for _ in $(seq 6000); do
    [ "$( (cat "$times" 2>/dev/null || true) | wc -l)" -gt "$before" ] && break
    sleep 0.1
  done
  [ "$( (cat "$times" 2>/dev/null || true) | wc -l)" -gt "$before" ] || { echo "no time from the $window window" >&2; exit 1; }
  wait_for_line "$window" 'SH\$ *$'
}

wait_for_line morvel 'SH\$'
wait_for_line plain 'SH\$'
for _ in $(seq "$runs"); do
  timed_cat morvel
  timed_cat plain
done

# The same screen at the end: the file's last lines, then the prompt.
morvel_screen=$(tmux -L "$socket" capture-pane -p -t morvel)
plain_screen=$(tmux -L "$socket" capture-pane -p -t plain)
if [ "$morvel_screen" != "$plain_screen" ]; then
  echo "the two windows end on different screens" >&2
  diff <(echo "$plain_screen") <(echo "$morvel_screen") >&2 || true
  exit 1
fi
expected=$(tail -n $((rows - 1)) "$file")
shown=$(echo "$morvel_screen" | head -n $((rows - 1)))
[ "$shown" = "$expected" ] || { echo "the screens do not end with the file's last lines:" >&2; echo "$morvel_screen" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
m=$(median < "$work/morvel.times")
p=$(median < "$work/plain.times")
size=$(stat -c %s "$file")
awk -v size="$size" -v lines="$lines" -v c="$columns" -v r="$rows" -v runs="$runs" 'BEGIN {
  printf "== cat of a %.1f MB file (%d lines) in bash --norc, %dx%d tmux window, %d runs each ==\n", size / 1048576, lines, c, r, runs
}'
for window in morvel plain; do
  printf '%-7s runs (ms):' "$window"
  awk '{ printf " %.0f", $1 / 1e6 }' "$work/$window.times"
  echo
done
awk -v m="$m" -v p="$p" -v size="$size" 'BEGIN {
  printf "median: over MORVEL %.0f ms (%.0f MB/s), straight in tmux %.0f ms (%.0f MB/s)\n",
         m / 1e6, size / 1048576 / (m / 1e9), p / 1e6, size / 1048576 / (p / 1e9)
  printf "ratio over MORVEL / straight = %.2f (goal 1.2 or less)\n", m / p
}'
echo "both windows ended on the same screen, the file's last $((rows - 1)) lines and the prompt"
tmux -L "$socket" send-keys -t morvel -l exit
tmux -L "$socket" send-keys -t morvel Enter
