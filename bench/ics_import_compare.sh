#!/usr/bin/env bash
# An import of a calendar of 500 VEVENTs into an empty event file, MORVEL (`morvel --import-ics`)
# beside calcurse (`calcurse -i` into an empty data folder), whole process each, several runs, the
# medians and their ratio printed (goal: morvel / calcurse 1 or less). The events are timed and
# all-day ones, in UTC and floating, a few with letters outside ASCII; both tools are first
# checked to take all 500.
#
#   bench/ics_import_compare.sh [BUILD_DIR]     (RUNS=n sets the runs, default 15)
#
# Installs calcurse and hyperfine from Debian when they are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
morvel=$build/morvel
[ -x "$morvel" ] || { echo "build MORVEL first (cmake --build $build --target morvel)" >&2; exit 1; }
for tool in calcurse hyperfine python3; do
  command -v "$tool" >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo;
    $sudo apt-get install -y -qq calcurse hyperfine python3 >/dev/null; break; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=${TZ:-Europe/Berlin}

python3 - "$work/events.ics" <<'PY'
import datetime, random, sys
draw = random.Random(2027)
base = datetime.date(2027, 1, 1)
names = ["Dentist", "Team meeting", "Müller's birthday", "Train to Köln", "Pay rent", "Café with Zoë"]
with open(sys.argv[1], "w", newline="") as f:
    f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n")
    for i in range(500):
        day = base + datetime.timedelta(days=draw.randrange(365))
        f.write("BEGIN:VEVENT\r\nUID:bench-%d@example.org\r\nDTSTAMP:20270101T000000Z\r\n" % i)
        kind = i % 3
        if kind == 0:
            f.write("DTSTART;VALUE=DATE:%s\r\n" % day.strftime("%Y%m%d"))
        elif kind == 1:
            f.write("DTSTART:%sT%02d%02d00Z\r\nDTEND:%sT%02d%02d00Z\r\n"
                    % (day.strftime("%Y%m%d"), 6 + i % 12, i % 60, day.strftime("%Y%m%d"), 7 + i % 12, i % 60))
        else:
            f.write("DTSTART:%sT%02d%02d00\r\nDURATION:PT1H\r\n" % (day.strftime("%Y%m%d"), 8 + i % 10, (i * 7) % 60))
        f.write("SUMMARY:%s %d\r\nEND:VEVENT\r\n" % (names[i % len(names)], i))
    f.write("END:VCALENDAR\r\n")
PY

mkdir -p "$work/c" "$work/calcurse"
import_morvel="rm -f $work/c/COMEVENT && $morvel --drive-c $work/c --date 2027-01-01 --import-ics $work/events.ics >/dev/null"
import_calcurse="rm -rf $work/calcurse/* && calcurse -q -D $work/calcurse -i $work/events.ics >/dev/null"

# Both take every event.
sh -c "$import_morvel"
sh -c "$import_calcurse"
m=$(( ($(wc -l < "$work/c/COMEVENT") - 1) / 2 ))
c=$(wc -l < "$work/calcurse/apts")
echo "== 500 VEVENTs: morvel stored $m records, calcurse $c items (TZ=$TZ) =="
if [ "$m" != 500 ] || [ "$c" != 500 ]; then echo "the tools took different events" >&2; exit 1; fi

hyperfine --warmup 2 --runs "${RUNS:-15}" --export-csv "$work/times.csv" \
  -n morvel "$import_morvel" -n calcurse "$import_calcurse" | grep -E "Time|±" || true
# hyperfine's columns: command, mean, stddev, median, ...
awk -F, 'NR > 1 { median[$1] = $4 }
  END {
    printf "median: morvel %.1f ms, calcurse %.1f ms\n", median["morvel"] * 1000, median["calcurse"] * 1000
    printf "ratio: morvel / calcurse = %.2f (the goal: at most 1)\n", median["morvel"] / median["calcurse"]
  }' "$work/times.csv"
