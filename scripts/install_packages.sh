#!/usr/bin/env bash
# Installs those of the Debian packages named on the command line that are missing, through
# apt-get (with sudo when not root), in one line of its own: apt's output is kept aside and shown
# only when it fails. Used by setup.sh for the build and by .ci/run for the fuzz targets' compiler.
set -euo pipefail

# Runs a command with its output kept in a log; on failure shows the log and fails.
quietly() {
  local log status=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 || status=$?
  ((status == 0)) || cat "$log" >&2
  rm -f "$log"
  return "$status"
}

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing ${missing[*]} (first run only)..." >&2
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
    sudo -v  # asks for the password, if any, before the output is kept aside
  fi
  quietly "${sudo[@]}" apt-get update -q
  quietly "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi
