#!/usr/bin/env bash
# Builds MORVEL when needed and runs it in this terminal. Arguments go to morvel (see --help).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh" morvel
exec "${BUILD_DIR:-$root/build}/morvel" "$@"
