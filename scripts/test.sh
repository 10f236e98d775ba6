#!/usr/bin/env bash
# Sets up, builds and runs every test: the tests of the normal build, the same
# under ASan+UBSan, each fuzz target briefly, (where clang is installed) the
# plug-in's sources parsed as MSVC sees them, and (where Wine is installed) the
# Windows build under Wine. This is what CI runs.
# Usage: scripts/test.sh [--quick | --sanitize]
#   --quick      only the normal build's tests (build/)
#   --sanitize   only the tests under ASan+UBSan (build-asan/)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage="usage: scripts/test.sh [--quick | --sanitize]"

run_ctest() {  # build flags...
  "$top/scripts/build.sh" "$@"
  local dir=build
  [ "${1:-}" = "--sanitize" ] && dir=build-asan
  (cd "$top/$dir" && ctest --output-on-failure -j"$(nproc)")
}

case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
esac
[ $# -le 1 ] || { echo "$usage" >&2; exit 2; }
"$top/scripts/setup.sh"
case "${1:-}" in
  --quick) run_ctest ;;
  --sanitize) run_ctest --sanitize ;;
  "")
    run_ctest
    if command -v clang++ >/dev/null; then
      python3 "$top/scripts/msvc-parse.py" "$top/build"
    fi
    run_ctest --sanitize
    "$top/scripts/fuzz.sh" 5
    if [ -x /usr/lib/wine/wine64 ]; then
      "$top/scripts/test-windows.sh"
    fi
    ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
