#!/usr/bin/env bash
# MRVCONV beside awk: an old archive of 1,000,000 lines (a date, a space, a text, CR LF each)
# converted by MRVCONV headless (start, the copy to MRVARC.OLD, the rewrite, end) and the same
# work done by cp and a one-line awk: the archive copied to MRVARC.OLD, then split the same way
# (header "14", then columns 1-10 and 12-91 of each line as two CR LF lines) into the archive
# itself, whole process each, several runs, the ratio printed. The outputs are compared byte
# for byte first.
#
#   bench/mrvconv_compare.sh [BUILD_DIR] [LINES]
#
# Installs hyperfine from Debian for the benchmark when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
lines=${2:-1000000}
mrvconv=$build/mrvconv
[ -x "$mrvconv" ] || { echo "build MRVCONV first (cmake --build $build --target mrvconv)" >&2; exit 1; }
command -v hyperfine >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo;
  $sudo apt-get install -y -qq hyperfine >/dev/null; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c"

awk -v n="$lines" 'BEGIN {
  for (i = 0; i < n; i++)
    printf "%02d/%02d/%04d Mon archived event number %d, with a longer text behind it\r\n",
           i % 12 + 1, i % 28 + 1, 1990 + i % 10, i
}' > "$work/old.evt"
split='BEGIN { ORS = "\r\n"; print "14" } { sub(/\r$/, ""); print substr($0, 1, 10); print substr($0, 12, 80) }'

cp "$work/old.evt" "$work/c/MRVARC.EVT"
"$mrvconv" --drive-c "$work/c" --keys= >/dev/null
mkdir -p "$work/a"
# What MRVCONV does, by the shell: keep the old archive, then write the new one in its place.
awk_side="cp $work/a/MRVARC.EVT $work/a/MRVARC.OLD && awk '$split' $work/a/MRVARC.OLD > $work/a/MRVARC.EVT"
cp "$work/old.evt" "$work/a/MRVARC.EVT"
sh -c "$awk_side"
cmp -s "$work/a/MRVARC.EVT" "$work/c/MRVARC.EVT" || { echo "MRVCONV and awk disagree" >&2; exit 1; }
cmp -s "$work/old.evt" "$work/c/MRVARC.OLD" || { echo "MRVARC.OLD is not the old archive" >&2; exit 1; }
cmp -s "$work/old.evt" "$work/a/MRVARC.OLD" || { echo "the awk side's MRVARC.OLD is not the old archive" >&2; exit 1; }

echo "== $lines lines, $(stat -c %s "$work/old.evt") bytes, awk is $(readlink -f "$(command -v awk)") =="
hyperfine --warmup 1 --runs "${RUNS:-10}" --export-csv "$work/times.csv" \
  --prepare "cp $work/old.evt $work/c/MRVARC.EVT && cp $work/old.evt $work/a/MRVARC.EVT" \
  -n mrvconv "$mrvconv --drive-c $work/c --keys= >/dev/null" \
  -n awk "$awk_side" | grep -E "Time|±" || true
# hyperfine's columns: command, mean, stddev, median, ...
awk -F, 'NR > 1 { median[$1] = $4 }
  END {
    printf "median: mrvconv %.1f ms, cp and awk %.1f ms\n", median["mrvconv"] * 1000, median["awk"] * 1000
    printf "ratio: mrvconv / (cp and awk) = %.2f (the target: at most 2)\n", median["mrvconv"] / median["awk"]
  }' "$work/times.csv"
