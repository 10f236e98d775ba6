#!/usr/bin/env bash
# Configures and builds one tree. Usage: scripts/build.sh [--sanitize | --fuzz | --windows] [--package]
#   --package  then packs the plug-in as a user installs it: a zip under dist/ (scripts/package.py)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=build; flags=(); package=""
for a in "$@"; do
  case "$a" in
    --sanitize) dir=build-asan; flags+=(-DVERIMAST_SANITIZE=ON -DVERIMAST_BENCH=OFF) ;;
    --fuzz) dir=build-fuzz; flags+=(-DVERIMAST_FUZZ=ON -DVERIMAST_TESTS=OFF -DVERIMAST_BENCH=OFF
                                    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
    --windows) dir=build-win; flags+=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake"
                                     -DVERIMAST_BENCH=OFF
                                     -DVERIMAST_WIN_PREFIX="$("$top/scripts/windows-deps.sh")") ;;
    --package) package=1 ;;
    *) echo "build.sh: unknown option $a" >&2; exit 2 ;;
  esac
done
cmake -S "$top" -B "$top/$dir" -G Ninja "${flags[@]}" >/dev/null
target=(); [ "$dir" = build-fuzz ] && target=(--target fuzz_all)
cmake --build "$top/$dir" "${target[@]}"
if [ -n "$package" ]; then python3 "$top/scripts/package.py" "$top/$dir"; fi
