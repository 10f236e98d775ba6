#!/usr/bin/env bash
# Configures and builds one tree.
# Usage: scripts/build.sh [--demo | --sanitize | --fuzz | --windows] [--package] [--jobs N]
#   (none)      build/: everything, the tests and benchmarks too
#   --demo      build/: only what the demo runs (no tests, no benchmarks)
#   --package   then packs the plug-in as a user installs it: a zip under dist/ (scripts/package.py)
#   --jobs N    N compilers at once (default $CMAKE_BUILD_PARALLEL_LEVEL, else one a core)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/jobs.sh"
usage="usage: scripts/build.sh [--demo | --sanitize | --fuzz | --windows] [--package] [--jobs N]"
dir=build; flags=(-DVERIMAST_TESTS=ON -DVERIMAST_BENCH=ON); windows=""; package=""
while [ $# -gt 0 ]; do
  jobs_option "$@"
  if [ "$jobs_used" -gt 0 ]; then shift "$jobs_used"; continue; fi
  case "$1" in
    --demo) dir=build; flags=(-DVERIMAST_TESTS=OFF -DVERIMAST_BENCH=OFF) ;;
    --sanitize) dir=build-asan; flags=(-DVERIMAST_SANITIZE=ON -DVERIMAST_TESTS=ON -DVERIMAST_BENCH=OFF) ;;
    --fuzz) dir=build-fuzz; flags=(-DVERIMAST_FUZZ=ON -DVERIMAST_TESTS=OFF -DVERIMAST_BENCH=OFF
                                   -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
    --windows) dir=build-win; windows=1 ;;
    --package) package=1 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    *) echo "build.sh: unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
  esac
  shift
done
# After the options: the libraries' build keeps to --jobs too.
[ -n "$windows" ] && flags=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" -DVERIMAST_TESTS=ON
                            -DVERIMAST_BENCH=OFF -DVERIMAST_WIN_PREFIX="$("$top/scripts/windows-deps.sh")")
cmake -S "$top" -B "$top/$dir" -G Ninja "${flags[@]}" >/dev/null
target=(); [ "$dir" = build-fuzz ] && target=(--target fuzz_all)
cmake --build "$top/$dir" "${target[@]}" -j "$jobs"
if [ -n "$package" ]; then python3 "$top/scripts/package.py" "$top/$dir"; fi
