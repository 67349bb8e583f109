#!/usr/bin/env bash
# The coming-events listing side by side, whole process each: MORVEL headless (start, the whole
# coming view paged through, end), calcurse and Remind over the same window of 17 days (two
# days back to 14 ahead: calcurse -s with the start date and -r17, Remind with the start date
# and *17), and cat of MORVEL's file as the floor. The events fall on dates drawn at random
# over the span, so that days hold few or many and some none, in no order (MORVEL's file as a
# hand-edited one may be; calcurse keeps its own). Every tool runs with the time zone as given;
# calcurse also with TZ=UTC, since without TZ it looks at /etc/localtime for every item. Every
# tool is first checked to list the same events (the lines that name one are counted); then the
# runs, each tool once in turn in every round, so that a change in the machine's load falls on
# all of them alike; medians of the wall and of the processor time, ratios, and the peak
# resident memory of each (/usr/bin/time -v),
# MORVEL's also on a machine with 32 MB of expanded and 64 MB of extended memory.
#
#   bench/listing_compare.sh [BUILD_DIR]      (RUNS=n sets the rounds, default 20, after one
#                                              round of warming up)
#
# Installs remind, calcurse and time from Debian for the benchmark when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
morvel=$build/morvel
[ -x "$morvel" ] || { echo "build MORVEL first (./test.sh or ./morvel.sh)" >&2; exit 1; }
for tool in remind calcurse python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo;
    $sudo apt-get install -y -qq remind calcurse time python3 >/dev/null; break; }
done

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
today=1993-03-15
start=03/13/1993  # two days back: MORVEL's coming view starts there

# n events on dates drawn at random (a fixed seed) over `span` days from 01/01/1993, in the
# order drawn, the texts numbered. calcurse's file is then rewritten as calcurse itself writes
# its items (-G), in its order.
make_data() {
  local n=$1 span=$2 dir=$3
  python3 - "$n" "$span" "$dir" <<'PY'
import datetime, os, random, sys
n, span, d = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
os.makedirs(d + "/c", exist_ok=True)
os.makedirs(d + "/calcurse", exist_ok=True)
base = datetime.date(1993, 1, 1)
draw = random.Random(1993)
with open(d + "/c/EVENTS.EVT", "w", newline="") as ev, open(d + "/events.rem", "w") as rem, \
     open(d + "/apts", "w") as apts:
    ev.write("14 \r\n")
    for i in range(n):
        day = base + datetime.timedelta(days=draw.randrange(span))
        ev.write("%s\r\n%s event number %d\r\n" % (day.strftime("%m/%d/%Y"), day.strftime("%a"), i))
        rem.write("REM %d %s %d MSG event number %d%%\n" % (day.day, day.strftime("%b"), day.year, i))
        apts.write("%s [1] event number %d\n" % (day.strftime("%m/%d/%Y"), i))
PY
  calcurse -D "$dir/calcurse" -c "$dir/apts" -G >"$dir/calcurse/apts"
}

run_case() {
  local n=$1 span=$2 dir=$work/$1
  make_data "$n" "$span" "$dir"
  local listed pages keys utc
  listed=$(calcurse -D "$dir/calcurse" -s$start -r17 | grep -c "event number")
  utc=$(TZ=UTC calcurse -D "$dir/calcurse" -s$start -r17 | grep -c "event number")
  pages=$(( (listed + 17) / 18 ))
  keys="$(printf 'SPACE %.0s' $(seq "$pages")) ESC"
  local cmd_morvel="$morvel --drive-c $dir/c --date $today --keys '$keys' EVENTS.EVT"
  local cmd_remind="remind -q $dir/events.rem 13 Mar 1993 *17"
  local cmd_calcurse="calcurse -D $dir/calcurse -s$start -r17"
  local cmd_cat="cat $dir/c/EVENTS.EVT"

  # The same events from each: MORVEL's pages as the screen shows them, each event once.
  local snaps m r
  snaps="$(printf 'SNAP SPACE %.0s' $(seq "$pages")) ESC"
  m=$("$morvel" --drive-c "$dir/c" --date $today --screen --keys "$snaps" EVENTS.EVT | grep "event number" | sort -u | wc -l)
  r=$(remind -q "$dir/events.rem" 13 Mar 1993 '*17' | grep -c "event number")
  echo "== $n events over $span days: listed by morvel $m, remind $r, calcurse $listed (with TZ=UTC $utc) ($pages pages) =="
  if [ "$m" != "$listed" ] || [ "$r" != "$listed" ] || [ "$utc" != "$listed" ]; then
    echo "the tools list different events" >&2; exit 1
  fi

  # One run of each tool in every round, timed from its spawn to its reaping (wall) and by the
  # processor time it took (user and system, from wait4: what a loaded machine's waits leave
  # out); the first round warms the caches and is not counted.
  python3 - "${RUNS:-20}" "$cmd_morvel" "$cmd_calcurse" "$cmd_remind" "$cmd_cat" <<'PY'
import os, random, shlex, shutil, statistics, sys, time
runs = int(sys.argv[1])
tools = {"morvel": (sys.argv[2], {}), "calcurse": (sys.argv[3], {}), "calcurse TZ=UTC": (sys.argv[3], {"TZ": "UTC"}),
         "remind": (sys.argv[4], {}), "cat": (sys.argv[5], {})}
null = os.open(os.devnull, os.O_WRONLY)
wall = {k: [] for k in tools}
cpu = {k: [] for k in tools}
for round in range(runs + 1):
    # Each round in an order of its own, so that no tool always follows the same one (a process
    # that follows one like it finds its caches warm).
    names = list(tools)
    random.Random(round).shuffle(names)
    for name in names:
        command, env = tools[name]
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
    print("  ratio: morvel / cat = %.2f, calcurse / morvel = %.2f (with TZ=UTC %.2f), remind / morvel = %.2f"
          % (t["morvel"] / t["cat"], t["calcurse"] / t["morvel"], t["calcurse TZ=UTC"] / t["morvel"],
             t["remind"] / t["morvel"]))
PY
  local line="peak RSS:"
  for tool in morvel calcurse remind; do
    local var=cmd_$tool kb
    kb=$(eval "/usr/bin/time -v ${!var}" 2>&1 >/dev/null | awk -F: '/Maximum resident/ { print $2 + 0 }')
    line="$line $tool $kb KB,"
  done
  echo "${line%,}"
  # The drivers' memory costs only what is used of it: the same listing on a machine with the
  # most expanded and extended memory the options allow.
  kb=$(eval "/usr/bin/time -v ${cmd_morvel/--drive-c/--ems 32768 --xms 65535 --drive-c}" 2>&1 >/dev/null |
       awk -F: '/Maximum resident/ { print $2 + 0 }')
  echo "peak RSS of morvel --ems 32768 --xms 65535: $kb KB"
}

run_case 600 120
run_case 100000 417
