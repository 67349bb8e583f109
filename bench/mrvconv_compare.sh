#!/usr/bin/env bash
# MRVCONV beside awk: an old archive of 1,000,000 lines (a date, a space, a text, CR LF each)
# converted by MRVCONV headless (start, the copy to MRVARC.OLD, the rewrite, end) and split
# the same way by a one-line awk (header "14", then columns 1-10 and 12-91 of each line as two
# CR LF lines), whole process each, several runs, the ratio printed. The two outputs are
# compared byte for byte first.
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
awk "$split" "$work/old.evt" > "$work/awk.evt"
cmp -s "$work/awk.evt" "$work/c/MRVARC.EVT" || { echo "MRVCONV and awk disagree" >&2; exit 1; }
cmp -s "$work/old.evt" "$work/c/MRVARC.OLD" || { echo "MRVARC.OLD is not the old archive" >&2; exit 1; }

echo "== $lines lines, $(stat -c %s "$work/old.evt") bytes, awk is $(readlink -f "$(command -v awk)") =="
hyperfine --warmup 1 --runs "${RUNS:-10}" --export-csv "$work/times.csv" \
  --prepare "cp $work/old.evt $work/c/MRVARC.EVT" \
  -n mrvconv "$mrvconv --drive-c $work/c --keys= >/dev/null" \
  -n awk "awk '$split' $work/old.evt > $work/awk.evt" | grep -E "Time|±" || true
awk -F, 'NR > 1 { mean[$1] = $2 }
  END {
    printf "mean: mrvconv %.1f ms, awk %.1f ms\n", mean["mrvconv"] * 1000, mean["awk"] * 1000
    printf "ratio: mrvconv / awk = %.2f (the target: at most 2)\n", mean["mrvconv"] / mean["awk"]
  }' "$work/times.csv"
