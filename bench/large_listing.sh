#!/usr/bin/env bash
# The main screen's coming view of a large event file against cat of the same file, the floor
# any listing of it stands on: MORVEL headless (start, the count, the whole coming view paged
# through at every MORE prompt, end) and cat, whole process each, taken in turns; medians, and
# their ratio beside the goal of 2.5. With INSTRUCTIONS=1 also the instructions MORVEL runs for
# it, from callgrind, which repeat from run to run where times do not. With SCREENS=1 also a
# checksum of every page's screen, attributes too, month-first and day-first: two builds that
# list the same way print the same sums.
#
#   bench/large_listing.sh [BUILD_DIR]   (EVENTS="100000 1000000" sets the sizes, RUNS=n the runs
#                                         of each, default 20, taken in ROUNDS=n rounds, default 5)
#
# Installs hyperfine and python3 from Debian when missing (valgrind too, for INSTRUCTIONS=1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
morvel=$build/morvel
[ -x "$morvel" ] || { echo "build MORVEL first (./test.sh or ./morvel.sh)" >&2; exit 1; }
need="hyperfine python3"
[ "${INSTRUCTIONS:-0}" = 1 ] && need="$need valgrind"
for tool in $need; do
  command -v "$tool" >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo;
    $sudo apt-get install -y -qq $need >/dev/null; break; }
done

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
today=1993-03-15

# n events spread evenly over n / 240 days from 01/01/1993, in date order, the texts numbered;
# prints how many fall in the coming view (two days back to the days notice of 14 ahead).
make_data() {
  local n=$1 dir=$2
  python3 - "$n" "$dir" <<'PY'
import datetime, os, sys
n, d = int(sys.argv[1]), sys.argv[2]
span = max(1, n // 240)
os.makedirs(d, exist_ok=True)
base, today = datetime.date(1993, 1, 1), datetime.date(1993, 3, 15)
listed = 0
with open(d + "/EVENTS.EVT", "w", newline="") as ev:
    ev.write("14 \r\n")
    for i in range(n):
        day = base + datetime.timedelta(days=i * span // n)
        ev.write("%s\r\n%s event number %d\r\n" % (day.strftime("%m/%d/%Y"), day.strftime("%a"), i))
        listed += -2 <= (day - today).days <= 14
print(listed)
PY
}

for n in ${EVENTS:-100000 1000000}; do
  dir=$work/$n
  listed=$(make_data "$n" "$dir")
  pages=$(( (listed + 17) / 18 ))
  keys="$(printf 'SPACE %.0s' $(seq "$pages")) ESC"
  echo "== $n events, $listed in the coming view ($pages pages), $(stat -c %s "$dir/EVENTS.EVT") bytes =="
  cmd_morvel="$morvel --drive-c $dir --date $today --keys '$keys' EVENTS.EVT"
  cmd_cat="cat $dir/EVENTS.EVT"
  rounds=${ROUNDS:-5}
  for round in $(seq "$rounds"); do
    hyperfine -N --warmup 1 --runs "$(( (${RUNS:-20} + rounds - 1) / rounds ))" --export-json "$dir/times$round.json" \
      -n morvel "$cmd_morvel" -n cat "$cmd_cat" >/dev/null
  done
  python3 - "$dir"/times*.json <<'PY'
import json, statistics, sys
runs = {}
for f in sys.argv[1:]:
    for r in json.load(open(f))["results"]:
        runs.setdefault(r["command"], []).extend(r["times"])
t = {k: statistics.median(v) * 1000 for k, v in runs.items()}
print("median: morvel %.2f ms, cat %.2f ms" % (t["morvel"], t["cat"]))
print("ratio: morvel / cat = %.2f (goal 2.5)" % (t["morvel"] / t["cat"]))
PY
  if [ "${SCREENS:-0}" = 1 ]; then
    snaps="SNAP $(printf 'SPACE SNAP %.0s' $(seq "$pages")) ESC"
    for order in "" -u; do
      sum=$("$morvel" $order --drive-c "$dir" --date $today --screen --attrs --keys "$snaps" EVENTS.EVT |
        sha256sum | cut -c1-16)
      echo "screens${order:+ (day-first)}: $sum"
    done
  fi
  if [ "${INSTRUCTIONS:-0}" = 1 ]; then
    eval "valgrind --tool=callgrind --callgrind-out-file=$dir/callgrind.out $cmd_morvel" 2>&1 |
      awk -v n="$n" '/Collected/ { printf "instructions: %d, %.0f an event\n", $4, $4 / n }'
  fi
done
