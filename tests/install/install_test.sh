#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install` does for a user or the
# package, and checks what a user then finds: the programs stripped, the manual pages rendering
# with no warning, the completion offering the options --help lists, the documents.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for program in morvel mrvkeys mrvconv; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing"
  if readelf -S "$prefix/bin/$program" | grep -q '\.debug_info'; then fail "bin/$program is not stripped"; fi
  page=$prefix/share/man/man1/$program.1.gz
  [ -f "$page" ] || { fail "the page $program(1) is missing"; continue; }
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1 || true)
  [ -z "$warnings" ] || fail "$program(1) renders with warnings: $warnings"
  text=$(MANWIDTH=80 man -l "$page" 2>&1)
  grep -q "^NAME" <<<"$text" || fail "man -l $program(1) shows no NAME section"
done
for doc in README.md copyright changelog.gz; do
  [ -f "$prefix/share/doc/morvel/$doc" ] || fail "share/doc/morvel/$doc is missing"
done
grep -q "Copyright (c) 2026 The MORVEL developers" "$prefix/share/doc/morvel/copyright" ||
  fail "the copyright file does not name the MORVEL developers"
units=$prefix/lib/systemd/user
for unit in morvel-notify.service morvel-notify.timer; do
  [ -f "$units/$unit" ] || fail "lib/systemd/user/$unit is missing"
done
grep -qx "ExecStart=$prefix/bin/morvel --notify" "$units/morvel-notify.service" ||
  fail "the service does not run the installed morvel"
[ "$(stat -c %a "$units/morvel-notify.service")" = 644 ] || fail "the service is not readable by all, writable by root alone"
# systemd's own check of the units, where systemd is here to make it (its user manager needs a
# runtime folder; the pages it points to are looked up in the prefix).
if command -v systemd-analyze >/dev/null; then
  runtime=$prefix/runtime
  mkdir -m 700 "$runtime"
  verdict=$(MANPATH=$prefix/share/man XDG_RUNTIME_DIR=$runtime \
    systemd-analyze --user verify "$units/morvel-notify.service" "$units/morvel-notify.timer" 2>&1) ||
    fail "systemd-analyze verify refuses the units: $verdict"
else
  echo "systemd-analyze is not installed: the units are not verified"
fi

completion=$prefix/share/bash-completion/completions/morvel
[ -f "$completion" ] || fail "the bash completion is missing"
for name in mrvkeys mrvconv; do
  [ "$(readlink -f "$prefix/share/bash-completion/completions/$name")" = "$(readlink -f "$completion")" ] ||
    fail "the completion of $name does not lead to morvel's"
done
# What the completion offers for a few command lines, when bash-completion is here to run it.
framework=/usr/share/bash-completion/bash_completion
if [ -f "$framework" ]; then
  drive=$prefix/c
  mkdir -p "$drive"
  touch "$drive/COMEVENT" "$drive/BIRTHDAY.EVE"
  offer() {  # the words typed, the last one being completed
    PATH="$prefix/bin:$PATH" bash -c '
      source "$1"; source "$2"; shift 2
      COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      _morvel; printf "%s\n" "${COMPREPLY[@]}"' _ "$framework" "$completion" "$@"
  }
  grep -qx -- "--drive-c" <<<"$(offer morvel --dr)" || fail "morvel --dr does not complete to --drive-c"
  grep -qx -- "--keys-file" <<<"$(offer morvel --keys-f)" || fail "morvel --keys-f does not complete"
  grep -qx "BIRTHDAY.EVE" <<<"$(offer morvel --drive-c "$drive" B)" ||
    fail "morvel's event file does not complete from drive C:"
  grep -qx -- "-u" <<<"$(offer morvel -)" || fail "MORVEL's own -u is not offered"
  [ -z "$(offer morvel --rows '')" ] || fail "--rows N offers something"
else
  echo "bash-completion is not installed: the completion's offers are not checked"
fi

[ "$failed" = 0 ] && echo "the installed files are all there"
exit "$failed"
