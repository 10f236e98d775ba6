#!/usr/bin/env bash
# Sets up, builds and runs every test. Usage: scripts/test.sh [--sanitize]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$@"
dir=build; [ "${1:-}" = "--sanitize" ] && dir=build-asan
cd "$top/$dir"
ctest --output-on-failure -j"$(nproc)"
