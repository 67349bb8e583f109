#!/usr/bin/env bash
# `morvel --list` as a shell start runs it, whole process each: the coming events (two days back
# to 14 ahead) of a 600-event and a 100,000-event file on standard output, beside cat of the same
# file (the floor: goal for 600 events, morvel within 2x of cat) and calcurse's listing of the
# same window (-s with the start date, -r17), with the time zone as given and with TZ=UTC. The
# events fall on dates drawn at random over the span, in no order. Both tools are first checked
# to list the same events (the texts, which both print whole); then the runs, each tool once in
# turn in every round, so that a change in the machine's load falls on all of them alike; medians
# of the wall and of the processor time, and their ratios.
#
#   bench/list_command_compare.sh [BUILD_DIR]   (RUNS=n sets the rounds, default 50, after one
#                                                round of warming up)
#
# Installs calcurse from Debian for the benchmark when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
morvel=$build/morvel
[ -x "$morvel" ] || { echo "build MORVEL first (./test.sh or ./morvel.sh)" >&2; exit 1; }
for tool in calcurse python3; do
  command -v "$tool" >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo;
    $sudo apt-get install -y -qq calcurse python3 >/dev/null; break; }
done

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
today=1993-03-15
start=03/13/1993  # two days back: the coming view starts there

# n events on dates drawn at random (a fixed seed) over `span` days from 01/01/1993, in the
# order drawn, the texts numbered; calcurse's file as calcurse itself writes it (-G).
make_data() {
  local n=$1 span=$2 dir=$3
  python3 - "$n" "$span" "$dir" <<'PY'
import datetime, os, random, sys
n, span, d = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
os.makedirs(d + "/c", exist_ok=True)
os.makedirs(d + "/calcurse", exist_ok=True)
base = datetime.date(1993, 1, 1)
draw = random.Random(1993)
with open(d + "/c/COMEVENT", "w", newline="") as ev, open(d + "/apts", "w") as apts:
    ev.write("14 \r\n")
    for i in range(n):
        day = base + datetime.timedelta(days=draw.randrange(span))
        ev.write("%s\r\n%s event number %d\r\n" % (day.strftime("%m/%d/%Y"), day.strftime("%a"), i))
        apts.write("%s [1] event number %d\n" % (day.strftime("%m/%d/%Y"), i))
PY
  calcurse -D "$dir/calcurse" -c "$dir/apts" -G >"$dir/calcurse/apts"
}

run_case() {
  local n=$1 span=$2 dir=$work/$1
  make_data "$n" "$span" "$dir"
  local cmd_morvel="$morvel --drive-c $dir/c --date $today --list"
  local cmd_calcurse="calcurse -D $dir/calcurse -s$start -r17"
  local cmd_cat="cat $dir/c/COMEVENT"

  # The same events from both, each named once by its text.
  local m c u
  m=$($cmd_morvel | grep -o "event number [0-9]*" | sort)
  c=$($cmd_calcurse | grep -o "event number [0-9]*" | sort)
  u=$(TZ=UTC $cmd_calcurse | grep -o "event number [0-9]*" | sort)
  echo "== $n events over $span days: listed by morvel --list $(echo "$m" | grep -c .), calcurse $(echo "$c" | grep -c .) =="
  if [ "$m" != "$c" ] || [ "$u" != "$c" ]; then
    echo "the tools list different events" >&2; exit 1
  fi

  python3 - "${RUNS:-50}" "$cmd_morvel" "$cmd_calcurse" "$cmd_cat" <<'PY'
import os, shlex, shutil, statistics, sys, time
runs = int(sys.argv[1])
tools = {"morvel --list": (sys.argv[2], {}), "calcurse": (sys.argv[3], {}),
         "calcurse TZ=UTC": (sys.argv[3], {"TZ": "UTC"}), "cat": (sys.argv[4], {})}
null = os.open(os.devnull, os.O_WRONLY)
wall = {k: [] for k in tools}
cpu = {k: [] for k in tools}
for round in range(runs + 1):
    for name, (command, env) in tools.items():
        words = shlex.split(command)
        start = time.perf_counter_ns()
        pid = os.posix_spawn(shutil.which(words[0]), words, {**os.environ, **env},
                             file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
        _, status, usage = os.wait4(pid, 0)
        if round:
            wall[name].append((time.perf_counter_ns() - start) / 1e6)
            cpu[name].append((usage.ru_utime + usage.ru_stime) * 1000)
for kind, times in (("wall", wall), ("processor", cpu)):
    t = {k: statistics.median(v) for k, v in times.items()}
    print("%s time, median of %d runs: " % (kind, runs) + ", ".join("%s %.2f ms" % kv for kv in t.items()))
    print("  ratio: morvel --list / cat = %.2f, calcurse / morvel --list = %.2f (with TZ=UTC %.2f)"
          % (t["morvel --list"] / t["cat"], t["calcurse"] / t["morvel --list"],
             t["calcurse TZ=UTC"] / t["morvel --list"]))
PY
}

run_case 600 120
run_case 100000 417
