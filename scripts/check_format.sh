#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as the project's .clang-format lays it out, and names
# the lines. `clang-format -i FILE` lays a file out so.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
