#!/usr/bin/env bash
# Cross-builds the whole tree for 64-bit Windows (the third-party libraries
# from scripts/windows-deps.sh) and runs its test programs and the end-to-end
# case under Wine with a private prefix (build-win/wineprefix); the Linux
# build's tools take the other side of the end-to-end case.
# Usage: scripts/test-windows.sh [--jobs N]   (N compilers at once; default
#        $CMAKE_BUILD_PARALLEL_LEVEL, else one a core)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/jobs.sh"
script_options "usage: scripts/test-windows.sh [--jobs N]" "$@"
no_words "usage: scripts/test-windows.sh [--jobs N]"
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
"$top/scripts/build.sh" --windows
python3 "$top/tests/wine/run.py" "$top/build-win" "$top/build"
