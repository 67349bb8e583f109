#!/usr/bin/env bash
# The coming-events listing side by side: the same events listed for the next 14 days by
# MORVEL headless (start, first listing, end), by Remind (remind -s+2) and by calcurse
# (calcurse -r14 -s DATE), whole process each, several runs, ratios printed.
#
#   bench/listing_compare.sh [BUILD_DIR]
#
# Installs remind, calcurse and hyperfine from Debian for the benchmark when they are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
morvel=$build/morvel
[ -x "$morvel" ] || { echo "build MORVEL first (./test.sh or ./morvel.sh)" >&2; exit 1; }
for tool in remind calcurse hyperfine; do
  command -v "$tool" >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo;
    $sudo apt-get install -y -qq remind calcurse hyperfine >/dev/null; break; }
done

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
months=(Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

# n events, one a day from 01/01/1993 on (a 28-day month keeps every date valid), the texts
# numbered; today is 03/15/1993 in every tool.
make_data() {
  local n=$1 dir=$2
  mkdir -p "$dir/c" "$dir/calcurse"
  awk -v n="$n" -v dir="$dir" '
    BEGIN {
      split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", mon, " ")
      ev = dir "/c/EVENTS.EVT"; rem = dir "/events.rem"; apts = dir "/calcurse/apts"
      printf "14 \r\n" > ev
      for (i = 0; i < n; i++) {
        d = i % 28 + 1; m = int(i / 28) % 12 + 1; y = 1993 + int(i / 336)
        printf "%02d/%02d/%04d\r\nMon event number %d\r\n", m, d, y, i > ev
        printf "REM %d %s %d MSG event number %d\n", d, mon[m], y, i > rem
        printf "%02d/%02d/%04d [1] event number %d\n", m, d, y, i > apts
      }
    }'
}

run_case() {
  local n=$1 dir=$work/$1
  make_data "$n" "$dir"
  echo "== $n events =="
  hyperfine --warmup 2 --runs "${RUNS:-10}" --export-csv "$dir/times.csv" -N \
    -n morvel "$morvel --drive-c $dir/c --date 1993-03-15 --keys ESC EVENTS.EVT" \
    -n remind "remind -s+2 $dir/events.rem 15 Mar 1993" \
    -n calcurse "calcurse -D $dir/calcurse -r14 -s03/15/1993" | grep -E "Time|±" || true
  awk -F, 'NR > 1 { mean[$1] = $2 }
    END {
      printf "mean: morvel %.2f ms, remind %.2f ms, calcurse %.2f ms\n", mean["morvel"] * 1000, mean["remind"] * 1000, mean["calcurse"] * 1000
      printf "ratio: calcurse / morvel = %.2f, remind / morvel = %.2f\n", mean["calcurse"] / mean["morvel"], mean["remind"] / mean["morvel"]
    }' "$dir/times.csv"
}

run_case 600
run_case 100000
