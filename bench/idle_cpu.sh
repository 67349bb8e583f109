#!/usr/bin/env bash
# What MORVEL costs while it waits, in a real terminal (tmux), in each of its waiting states, beside
# calcurse waiting at its own main screen and a bash idle at its prompt, all measured over the
# same 20 s: CPU time, and wake-ups a second, from the scheduler's per-thread counters
# (/proc/PID/task/*/schedstat: time on the CPU, and the number of times each thread was run) and
# the voluntary context switches of /proc/PID/status. The states:
#   - MORVEL at its main screen (KEYS, tmux key names, are typed into it first: M-c opens the
#     calendar, whose today blinks);
#   - MORVEL installed with -c, its machine idle at the DOS prompt with MORVEL's hooks in place;
#   - MORVEL `--over-shell` with `bash --norc --noprofile` idle at its prompt (MORVEL resident,
#     the stand-in waiting for keys in the PC): MORVEL's process (all its threads) and the bash
#     under it are counted apart.
# A waiting MORVEL sleeps until the next key; while its screen has not changed for a second its
# timer ticks come in a burst about once a second; while blinking characters are shown, it wakes
# for each half of the blink. SECONDS_IDLE changes the 20 s.
#
#   bench/idle_cpu.sh [BUILD_DIR [KEYS...]]
#
# Installs calcurse from Debian for the comparison when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift $(($# > 0 ? 1 : 0))
seconds=${SECONDS_IDLE:-20}
command -v calcurse >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo;
  $sudo apt-get install -y -qq calcurse >/dev/null; }
work=$(mktemp -d)
socket=morvel-idle-$$
trap 'tmux -L $socket kill-server 2>/dev/null || true; chmod -R u+w "$work"; rm -rf "$work"' EXIT
for state in main prompt shell; do
  mkdir -p "$work/$state"
  printf '14 \r\n03/16/1993\r\nTue dentist\r\n' > "$work/$state/COMEVENT"
done
mkdir -p "$work/calcurse"
printf '03/16/1993 @ 09:00 -> 03/16/1993 @ 09:00 |dentist\n' > "$work/calcurse/apts"
shell="bash --norc --noprofile"
morvel="$build/morvel --date 1993-03-15 --drive-c"
session() { tmux -L "$socket" new-session -d -x 100 -y 30 -s "$1" "$2"; }
session main "$morvel $work/main"
session prompt "$morvel $work/prompt -c"
session shell "PS1='SH\$ ' HISTFILE=/dev/null $morvel $work/shell --over-shell --shell-command '$shell'"
session calcurse "TZ=UTC calcurse -D $work/calcurse"
session bash "PS1='SH\$ ' HISTFILE=/dev/null $shell"
sleep 1
if [ $# -gt 0 ]; then
  tmux -L "$socket" send-keys -t main "$@"
fi
sleep 1

# The bash run by a process, or by its child (a `sh -c` between them).
bash_of() {
  local pid=$1
  ps -o args= -p "$pid" | grep -q "^$shell" || pid=$(pgrep -P "$pid" -f "^$shell")
  echo "$pid"
}
pid_main=$(pgrep -n -f "$morvel $work/main")
pid_prompt=$(pgrep -n -f "$morvel $work/prompt")
pid_shell=$(pgrep -n -f "$morvel $work/shell")
pid_under=$(bash_of "$(pgrep -P "$pid_shell")")
pid_calcurse=$(pgrep -n -f "calcurse -D $work/calcurse")
pid_bash=$(bash_of "$(tmux -L "$socket" display -p -t bash '#{pane_pid}')")
tmux -L "$socket" capture-pane -p -t prompt | grep -q 'C:\\>' || { echo "MORVEL -c is not at the DOS prompt" >&2; exit 1; }
tmux -L "$socket" capture-pane -p -t shell | grep -q 'SH\$' || { echo "the shell under MORVEL is not at its prompt" >&2; exit 1; }

# CPU nanoseconds and times run, summed over the process's threads; voluntary switches.
counters() {
  local pid=$1
  cat /proc/"$pid"/task/*/schedstat | awk '{ ns += $1; runs += $3 } END { printf "%d %d", ns, runs }'
  awk '/^voluntary_ctxt_switches/ { printf " %d\n", $2 }' /proc/"$pid"/status
}
names=(main prompt shell under calcurse bash)
declare -A before after
for name in "${names[@]}"; do pid=pid_$name; before[$name]=$(counters "${!pid}"); done
sleep "$seconds"
for name in "${names[@]}"; do pid=pid_$name; after[$name]=$(counters "${!pid}"); done

declare -A label=(
  [main]="MORVEL at its main screen${1:+ (after $*)}"
  [prompt]="MORVEL resident, DOS prompt"
  [shell]="MORVEL over an idle bash"
  [under]="  the bash under it"
  [calcurse]="calcurse at its main screen"
  [bash]="bash idle at its prompt"
)
echo "== idle for $seconds s =="
printf '%-40s %12s %12s %14s\n' "" "CPU ms" "wake-ups/s" "vol. switches"
for name in "${names[@]}"; do
  read -r ns0 runs0 vol0 <<< "${before[$name]}"
  read -r ns1 runs1 vol1 <<< "${after[$name]}"
  awk -v name="${label[$name]}" -v ns=$((ns1 - ns0)) -v runs=$((runs1 - runs0)) -v vol=$((vol1 - vol0)) \
      -v s="$seconds" 'BEGIN { printf "%-40s %12.3f %12.2f %14d\n", name, ns / 1e6, runs / s, vol }'
done
read -r c_ns0 _ _ <<< "${before[calcurse]}"
read -r c_ns1 _ _ <<< "${after[calcurse]}"
for name in main prompt shell; do
  read -r ns0 _ _ <<< "${before[$name]}"
  read -r ns1 _ _ <<< "${after[$name]}"
  awk -v name="${label[$name]}" -v m=$((ns1 - ns0)) -v c=$((c_ns1 - c_ns0)) 'BEGIN {
    printf "CPU %s / calcurse: %s\n", name, (c > 0 ? sprintf("%.2f", m / c) : "-")
  }'
done
tmux -L "$socket" send-keys -t main Escape
for name in prompt shell; do
  tmux -L "$socket" send-keys -t "$name" -l exit
  tmux -L "$socket" send-keys -t "$name" Enter
done
