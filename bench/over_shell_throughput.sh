#!/usr/bin/env bash
# How fast the shell's output goes through MORVEL over the shell, as the user sees it: `cat` of a
# 50 MB text file in `bash --norc` run by `morvel --over-shell` in a tmux window, beside the same
# `cat` in the same bash straight in a tmux window of the same size, in the same tmux server
# (both sessions detached, so that neither pays for drawing to a client).
#
# A run is timed from the shell's `date +%s%N` before the cat to the moment tmux's pane shows an
# end marker that the shell prints after it: the time until the terminal has shown the last
# byte, not until MORVEL has read it (the pty, MORVEL's own buffers and the terminal's pty may
# still hold a good deal when cat ends). The pane is asked for the marker only once the shell
# has told (by a file) that cat ended, so that the asking does not load tmux while it works.
# The runs alternate between the two windows, one at a time, and the medians and their ratio
# are printed, with the median time cat took and the time from its end to the marker shown.
# Both windows must end showing the same screen: the file's last lines, the marker and the
# prompt. With a second build folder, that build's morvel runs in a third window, in every round
# too: a change's before and after under the same load.
#
#   bench/over_shell_throughput.sh [BUILD_DIR [EARLIER_BUILD_DIR]]
#
# RUNS (default 7) sets the runs per window, MEGABYTES (default 50) the file's size. On a
# machine busy with other work, REALTIME=1 starts the tmux server, and so everything in both
# windows, under the real-time FIFO policy (chrt -f, as root), so that the others' load weighs
# on neither window. Goal: the ratio within 1.1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
earlier=${2:-}
runs=${RUNS:-7}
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
server=()
[ "${REALTIME:-0}" = 1 ] && server=(chrt -f 10)
over_shell() { echo "$env $1/morvel --over-shell --shell-command '$shell' --drive-c $work/c --date 1993-03-15"; }
"${server[@]}" tmux -L "$socket" new-session -d -x "$columns" -y "$rows" -s morvel "$(over_shell "$build")"
windows=(morvel)
if [ -n "$earlier" ]; then
  tmux -L "$socket" new-session -d -x "$columns" -y "$rows" -s earlier "$(over_shell "$earlier")"
  windows+=(earlier)
fi
tmux -L "$socket" new-session -d -x "$columns" -y "$rows" -s plain "$env $shell"
windows+=(plain)

# Waits until the window's screen has a line that the pattern (grep's, anchored at the start) matches.
wait_for_line() {
  local window=$1 text=$2
  for _ in $(seq 600); do
    # Captured whole before grep looks, so that grep's early exit is no broken pipe.
    grep -q "^$text" <<< "$(tmux -L "$socket" capture-pane -p -t "$window")" && return 0
    sleep 0.1
  done
  echo "the $window window never showed '$text':" >&2
  tmux -L "$socket" capture-pane -p -t "$window" >&2
  return 1
}

now_ns() { date +%s%N; }

# One run in a window: the shell writes the time before cat and after it to a file of the run's
# own, then prints the marker (made by printf, so that the command line's echo never matches
# it). Appends to the window's times: from the start to the marker shown, cat's own time, and
# the time from cat's end to the marker shown, in ns.
timed_cat() {
  local window=$1 run=$2 ended=$work/$1.$2.ended
  tmux -L "$socket" send-keys -t "$window" -l \
    "t0=\$(date +%s%N); cat $file; t1=\$(date +%s%N); echo \$t0 \$t1 > $ended.part; mv $ended.part $ended; printf '%s-%s\\n' DONE $run"
  tmux -L "$socket" send-keys -t "$window" Enter
  for _ in $(seq 12000); do
    [ -e "$ended" ] && break
    sleep 0.01
  done
  [ -e "$ended" ] || { echo "cat never ended in the $window window" >&2; exit 1; }
  local shown= screen
  for _ in $(seq 20000); do
    screen=$'\n'$(tmux -L "$socket" capture-pane -p -t "$window")$'\n'
    if [[ $screen == *$'\n'"DONE-$run"$'\n'* ]]; then
      shown=$(now_ns)
      break
    fi
  done
  [ -n "$shown" ] || { echo "the $window window never showed the end of run $run" >&2; exit 1; }
  local t0 t1
  read -r t0 t1 < "$ended"
  echo "$((shown - t0)) $((t1 - t0)) $((shown - t1))" >> "$work/$window.times"
  wait_for_line "$window" 'SH\$ *$'
}

for window in "${windows[@]}"; do wait_for_line "$window" 'SH\$'; done
for run in $(seq "$runs"); do
  for window in "${windows[@]}"; do timed_cat "$window" "$run"; done
done

# The same screen at the end: the file's last lines, the marker, then the prompt.
plain_screen=$(tmux -L "$socket" capture-pane -p -t plain)
expected=$(tail -n $((rows - 2)) "$file"; echo "DONE-$runs")
shown=$(echo "$plain_screen" | head -n $((rows - 1)))
[ "$shown" = "$expected" ] || { echo "the screens do not end with the file's last lines:" >&2; echo "$plain_screen" >&2; exit 1; }
for window in "${windows[@]}"; do
  screen=$(tmux -L "$socket" capture-pane -p -t "$window")
  if [ "$screen" != "$plain_screen" ]; then
    echo "the $window window ends on another screen than tmux alone" >&2
    diff <(echo "$plain_screen") <(echo "$screen") >&2 || true
    exit 1
  fi
done

# The median of the given column of a window's times, in ns.
median() {
  awk -v c="$2" '{ print $c }' "$work/$1.times" | sort -n |
    awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
m=$(median morvel 1)
p=$(median plain 1)
size=$(stat -c %s "$file")
awk -v size="$size" -v lines="$lines" -v c="$columns" -v r="$rows" -v runs="$runs" \
  -v rt="$([ ${#server[@]} -gt 0 ] && echo ', real-time')" 'BEGIN {
  printf "== cat of a %.1f MB file (%d lines) in bash --norc, %dx%d tmux window, %d runs each%s ==\n", size / 1048576, lines, c, r, runs, rt
}'
for window in "${windows[@]}"; do
  printf '%-7s runs until shown (ms):' "$window"
  awk '{ printf " %.0f", $1 / 1e6 }' "$work/$window.times"
  printf '; median cat %.0f ms, then %.0f ms until shown\n' \
    "$(median "$window" 2 | awk '{ print $1 / 1e6 }')" "$(median "$window" 3 | awk '{ print $1 / 1e6 }')"
done
awk -v m="$m" -v p="$p" -v size="$size" 'BEGIN {
  printf "median until shown: over MORVEL %.0f ms (%.0f MB/s), straight in tmux %.0f ms (%.0f MB/s)\n",
         m / 1e6, size / 1048576 / (m / 1e9), p / 1e6, size / 1048576 / (p / 1e9)
  printf "ratio over MORVEL / straight = %.2f (goal 1.1 or less)\n", m / p
}'
if [ -n "$earlier" ]; then
  awk -v e="$(median earlier 1)" -v p="$p" -v m="$m" 'BEGIN {
    printf "the earlier build: median until shown %.0f ms, ratio over it / straight = %.2f, this build / it = %.2f\n",
           e / 1e6, e / p, m / e
  }'
fi
echo "every window ended on the same screen, the file's last $((rows - 2)) lines, the marker and the prompt"
for window in "${windows[@]}"; do
  [ "$window" = plain ] && continue
  tmux -L "$socket" send-keys -t "$window" -l exit
  tmux -L "$socket" send-keys -t "$window" Enter
done
