#!/usr/bin/env bash
# Draws the take picture the README shows: a 20-second take through midnight
# at 25 fps, five packets lost and three swapped, as `verimast cgi plot` draws it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/jobs.sh"
usage="usage: scripts/take-plot.sh [FILE.png] [--jobs N]

  Builds (scripts/build.sh --demo), sends the take into a file with the crane
  simulator and draws it into FILE.png (default build/take-plot.png). The README's
  picture is docs/take-plot.png: give that to draw it again.

  --jobs N   N compilers at once (default \$CMAKE_BUILD_PARALLEL_LEVEL, else one a core)"
script_options "$usage" "$@"
case "${words[0]:-}" in -*) no_words "$usage" ;; esac
[ ${#words[@]} -le 1 ] || { echo "$usage" >&2; exit 2; }
png=${words[0]:-}
png=${png:-$top/build/take-plot.png}
"$top/scripts/build.sh" --demo
. "$top/scripts/prelude.sh"
verimast="$top/build/bin/verimast"
# 500 packets made, every 97th lost (5 gaps) and every 150th sent after the
# next (3 swaps, 9 time-code jumps, 14 jumps in all with the gaps').
"$verimast" send --file "$work/take.cgi" --count 500 --tc-rate 25 --start-tc 23:59:55:00 \
  --skip-every 97 --swap-every 150 --quiet >/dev/null
# The take is a file of the moment: only the picture is named.
"$verimast" cgi plot "$work/take.cgi" -o "$png" >/dev/null
echo "the take picture: $png"
