#!/usr/bin/env bash
# Start-up side by side, whole process each: MORVEL's one-event visit (`--keys ESC` on a file of
# one event: the machine's start, the first screen, ESC and the end) against `cat` of the same
# file and `true`, in rounds in which every command runs once in turn, so that a change in the
# machine's load falls on all of them. Prints the medians of RUNS runs (default 31), of the wall
# time and of the processor time, and the ratios (goal: morvel / cat 1.25 or less), then, where
# strace is installed, the system calls each one makes (strace -f -c) and MORVEL's by kind.
#
#   bench/startup_compare.sh [BUILD_DIR [EARLIER_BUILD_DIR]]
#
# With a second build, its morvel runs in every round too ("earlier"), for a change's before
# and after under the same load.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
morvel=$build/morvel
[ -x "$morvel" ] || { echo "build MORVEL first (./test.sh or ./morvel.sh)" >&2; exit 1; }
earlier=${2:+$2/morvel}
[ -z "$earlier" ] || [ -x "$earlier" ] || { echo "no morvel in $2" >&2; exit 1; }
command -v python3 >/dev/null || { echo "the bench needs python3" >&2; exit 1; }

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
mkdir "$work/c"
printf '14 \r\n03/15/1993\r\nMon one event\r\n' >"$work/c/EVENTS.EVT"
# A user's folder has not changed in the last moments; one that has is read at every lookup
# until its time of change lies a grain of its file system's clock behind (two seconds at most).
sleep 2

cmd_morvel="$morvel --drive-c $work/c --date 1993-03-15 --keys ESC EVENTS.EVT"
cmd_cat="cat $work/c/EVENTS.EVT"
cmd_true="true"
# Each run from its spawn to its reaping (wall), and the processor time it took (user and system,
# from wait4): the second does not count the time a loaded machine keeps a process waiting.
python3 - "${RUNS:-31}" "$cmd_morvel" "$cmd_cat" "$cmd_true" ${earlier:+"${cmd_morvel/$morvel/$earlier}"} <<'PY'
import os, random, shutil, statistics, sys, time
runs, commands = int(sys.argv[1]), {"morvel": sys.argv[2], "cat": sys.argv[3], "true": sys.argv[4]}
if len(sys.argv) > 5:
    commands["earlier"] = sys.argv[5]
argv = {k: c.split() for k, c in commands.items()}
for words in argv.values():
    words[0] = shutil.which(words[0])
null = os.open(os.devnull, os.O_WRONLY)
wall = {k: [] for k in argv}
cpu = {k: [] for k in argv}
for round in range(runs + 1):  # the first round warms the caches and is not counted
    # Each round in an order of its own, so that no command always follows the same one (a
    # process that follows one like it finds its caches warm).
    names = list(argv)
    random.Random(round).shuffle(names)
    for k in names:
        words = argv[k]
        start = time.perf_counter_ns()
        pid = os.posix_spawn(words[0], words, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
        _, status, usage = os.wait4(pid, 0)
        if round:
            wall[k].append((time.perf_counter_ns() - start) / 1e6)
            cpu[k].append((usage.ru_utime + usage.ru_stime) * 1000)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit("%s ended with %d" % (commands[k], os.waitstatus_to_exitcode(status)))
for name, times in (("wall", wall), ("processor", cpu)):
    m = {k: statistics.median(v) for k, v in times.items()}
    print("start-up, %s time, medians of %d runs: " % (name, runs) + ", ".join("%s %.3f ms" % kv for kv in m.items()))
    print("  ratio: morvel / cat = %.2f (goal 1.25 or less), cat / true = %.2f" % (m["morvel"] / m["cat"], m["cat"] / m["true"])
          + (", earlier / cat = %.2f" % (m["earlier"] / m["cat"]) if "earlier" in m else ""))
PY

if command -v strace >/dev/null; then
  # strace -c's table: the calls are the fourth column, the errors (when any) the fifth.
  line="system calls:"
  for tool in morvel cat true; do
    var=cmd_$tool
    # shellcheck disable=SC2086
    strace -f -c -o "$work/$tool.calls" ${!var} >/dev/null
    line="$line $tool $(awk '$NF == "total" { print $4 }' "$work/$tool.calls"),"
  done
  echo "${line%,}"
  echo "morvel's by kind: $(awk '$1 ~ /^[0-9.]+$/ && $NF != "total" { print $NF, $4 }' "$work/morvel.calls" |
    sort -k2 -nr | head -12 | tr '\n' ' ')"
fi
