#!/usr/bin/env bash
# What MORVEL costs while it waits for a key at its main screen, in a real terminal (tmux), beside
# calcurse waiting at its own main screen in the same run: CPU time and wake-ups over 20 s, from
# the scheduler's per-thread counters (/proc/PID/task/*/schedstat: time on the CPU, and the
# number of times each thread was run) and the voluntary context switches of /proc/PID/status.
# A waiting MORVEL sleeps until the next key, or while a hook sits on the timer (its resident
# kernel's), until the next tick; while blinking characters are shown, until the next half of
# the blink. KEYS, tmux key names, are typed into MORVEL first: M-c opens the calendar, whose
# today blinks. SECONDS_IDLE changes the 20 s. With --resident first, MORVEL is installed with
# -c and its machine idles at the DOS prompt instead, MORVEL's hooks in place. With --over-shell,
# MORVEL runs `--over-shell` with `bash --norc --noprofile` idle at its prompt (MORVEL resident,
# the stand-in waiting for keys in the PC), beside the same bash idle straight in tmux: MORVEL's
# process (all its threads) and the shell under it are counted apart.
#
#   bench/idle_cpu.sh [--resident | --over-shell] [BUILD_DIR [KEYS...]]
#
# Installs calcurse from Debian for the comparison when it is missing (not for --over-shell).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
resident=
over_shell=
case ${1:-} in
  --resident) resident=-c; shift ;;
  --over-shell) over_shell=1; shift ;;
esac
build=${1:-$root/build}
shift $(($# > 0 ? 1 : 0))
seconds=${SECONDS_IDLE:-20}
[ -n "$over_shell" ] || command -v calcurse >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo;
  $sudo apt-get install -y -qq calcurse >/dev/null; }
work=$(mktemp -d)
socket=morvel-idle-$$
trap 'tmux -L $socket kill-server 2>/dev/null || true; chmod -R u+w "$work"; rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/calcurse"
printf '14 \r\n03/16/1993\r\nTue dentist\r\n' > "$work/c/COMEVENT"
printf '03/16/1993 @ 09:00 -> 03/16/1993 @ 09:00 |dentist\n' > "$work/calcurse/apts"
if [ -n "$over_shell" ]; then
  shell="bash --norc --noprofile"
  tmux -L "$socket" new-session -d -x 100 -y 30 -s morvel \
    "PS1='SH\$ ' HISTFILE=/dev/null $build/morvel --drive-c $work/c --date 1993-03-15 --over-shell --shell-command '$shell'"
  tmux -L "$socket" new-session -d -x 100 -y 30 -s peer "PS1='SH\$ ' HISTFILE=/dev/null $shell"
  peer=bash
else
  tmux -L "$socket" new-session -d -x 100 -y 30 -s morvel "$build/morvel --drive-c $work/c --date 1993-03-15 $resident"
  tmux -L "$socket" new-session -d -x 100 -y 30 -s peer "TZ=UTC calcurse -D $work/calcurse"
  peer=calcurse
fi
sleep 1
if [ $# -gt 0 ]; then
  tmux -L "$socket" send-keys -t morvel "$@"
  sleep 1
fi
morvel=$(pgrep -n -f "$build/morvel --drive-c $work/c")
if [ -n "$over_shell" ]; then
  # The bash run by a process, or by its child (a `sh -c` between them).
  bash_of() {
    local pid=$1
    ps -o args= -p "$pid" | grep -q "^$shell" || pid=$(pgrep -P "$pid" -f "^$shell")
    echo "$pid"
  }
  under=$(bash_of "$(pgrep -P "$morvel")")
  peer_pid=$(bash_of "$(tmux -L "$socket" display -p -t peer '#{pane_pid}')")
  tmux -L "$socket" capture-pane -p -t morvel | grep -q 'SH\$' || { echo "the shell under MORVEL is not at its prompt" >&2; exit 1; }
else
  peer_pid=$(pgrep -n -f "calcurse -D $work/calcurse")
fi

# CPU nanoseconds and times run, summed over the process's threads; voluntary switches.
counters() {
  local pid=$1
  cat /proc/"$pid"/task/*/schedstat | awk '{ ns += $1; runs += $3 } END { printf "%d %d", ns, runs }'
  awk '/^voluntary_ctxt_switches/ { printf " %d\n", $2 }' /proc/"$pid"/status
}
read -r m_ns0 m_runs0 m_vol0 < <(counters "$morvel")
read -r c_ns0 c_runs0 c_vol0 < <(counters "$peer_pid")
[ -z "$over_shell" ] || read -r u_ns0 u_runs0 u_vol0 < <(counters "$under")
sleep "$seconds"
read -r m_ns1 m_runs1 m_vol1 < <(counters "$morvel")
read -r c_ns1 c_runs1 c_vol1 < <(counters "$peer_pid")
[ -z "$over_shell" ] || read -r u_ns1 u_runs1 u_vol1 < <(counters "$under")

where=${resident:+at the prompt with MORVEL resident}
where=${over_shell:+over bash idle at its prompt, MORVEL resident}${where}
echo "== idle ${where:-at the main screen} for $seconds s${1:+, after the keys $*} =="
report() {
  awk -v name="$1" -v ns=$(($3 - $2)) -v runs=$(($5 - $4)) -v vol=$(($7 - $6)) -v s="$seconds" 'BEGIN {
    printf "%-14s CPU %7.3f ms (%.4f%%), %5d wake-ups (%.2f/s), %5d voluntary switches\n",
           name, ns / 1e6, ns / 1e9 / s * 100, runs, runs / s, vol
  }'
}
report morvel "$m_ns0" "$m_ns1" "$m_runs0" "$m_runs1" "$m_vol0" "$m_vol1"
[ -z "$over_shell" ] || report "bash (under)" "$u_ns0" "$u_ns1" "$u_runs0" "$u_runs1" "$u_vol0" "$u_vol1"
report "$peer${over_shell:+ (plain)}" "$c_ns0" "$c_ns1" "$c_runs0" "$c_runs1" "$c_vol0" "$c_vol1"
awk -v m=$((m_ns1 - m_ns0)) -v c=$((c_ns1 - c_ns0)) -v mr=$((m_runs1 - m_runs0)) -v cr=$((c_runs1 - c_runs0)) \
    -v peer="$peer" 'BEGIN {
  # An idle plain shell may not run at all: no ratio to give then.
  printf "ratio: CPU morvel / %s = %s, wake-ups morvel / %s = %s\n", peer, (c > 0 ? sprintf("%.2f", m / c) : "-"),
         peer, (cr > 0 ? sprintf("%.2f", mr / cr) : "-")
}'
if [ -n "$resident$over_shell" ]; then
  tmux -L "$socket" send-keys -t morvel -l exit
  tmux -L "$socket" send-keys -t morvel Enter
else
  tmux -L "$socket" send-keys -t morvel Escape
fi
