#!/usr/bin/env bash
# Start-up side by side, whole process each: MORVEL's one-event visit (`--keys ESC` on a file of
# one event: the machine's start, the first screen, ESC and the end) against `cat` of the same
# file and `true`, in rounds in which every command runs once in turn, so that a change in the
# machine's load falls on all of them. Prints the medians of RUNS runs (default 31) and the
# ratios (goal: morvel / cat 1.25 or less), then, where strace is installed, the system calls
# each one makes (strace -f -c) and MORVEL's by kind.
#
#   bench/startup_compare.sh [BUILD_DIR]
#
# Installs hyperfine from Debian for the benchmark when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
morvel=$build/morvel
[ -x "$morvel" ] || { echo "build MORVEL first (./test.sh or ./morvel.sh)" >&2; exit 1; }
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo;
    $sudo apt-get install -y -qq hyperfine python3 >/dev/null; break; }
done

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
runs=${RUNS:-31}
for round in $(seq "$runs"); do
  hyperfine -N --warmup 1 --runs 1 --export-json "$work/times$round.json" \
    -n morvel "$cmd_morvel" -n cat "$cmd_cat" -n true "$cmd_true" >/dev/null 2>&1
done
python3 - "$runs" "$work"/times*.json <<'PY'
import json, statistics, sys
runs = {}
for f in sys.argv[2:]:
    for r in json.load(open(f))["results"]:
        runs.setdefault(r["command"], []).extend(r["times"])
t = {k: statistics.median(v) * 1000 for k, v in runs.items()}
print("start-up, medians of %s runs: " % sys.argv[1] + ", ".join("%s %.3f ms" % (k, v) for k, v in t.items()))
print("ratio: morvel / cat = %.2f (goal 1.25 or less), cat / true = %.2f" % (t["morvel"] / t["cat"], t["cat"] / t["true"]))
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
