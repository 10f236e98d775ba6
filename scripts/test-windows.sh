#!/usr/bin/env bash
# Cross-builds the data link, its DLL, tests and tool for 64-bit Windows and
# runs the tests under Wine with a private prefix (build-win/wineprefix).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" --windows
python3 "$top/tests/wine/run.py" "$top/build-win"
