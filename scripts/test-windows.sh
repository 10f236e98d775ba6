#!/usr/bin/env bash
# Cross-builds the whole tree for 64-bit Windows (the third-party libraries
# from scripts/windows-deps.sh) and runs its test programs and the end-to-end
# case under Wine with a private prefix (build-win/wineprefix); the Linux
# build's tools take the other side of the end-to-end case.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
"$top/scripts/build.sh" --windows
python3 "$top/tests/wine/run.py" "$top/build-win" "$top/build"
