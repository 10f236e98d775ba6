#!/usr/bin/env bash
# Draws the device panel in each of its modes, and with its settings open, as
# the README shows it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/jobs.sh"
usage="usage: scripts/panel-pictures.sh [FOLDER] [--jobs N]

  Builds (scripts/build.sh --demo) and draws main.png, camera-setup.png,
  crane-setup.png and settings.png into FOLDER (default build/panel-pictures).
  The pictures the README shows are in docs/panel: give that folder to draw
  them again (git then shows what changed).

  --jobs N   N compilers at once (default \$CMAKE_BUILD_PARALLEL_LEVEL, else one a core)"
script_options "$usage" "$@"
case "${words[0]:-}" in -*) no_words "$usage" ;; esac
[ ${#words[@]} -le 1 ] || { echo "$usage" >&2; exit 2; }
folder=${words[0]:-}
folder=${folder:-$top/build/panel-pictures}
out=$(mkdir -p "$folder" && cd "$folder" && pwd)
"$top/scripts/build.sh" --demo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A word of a host script: in double quotes, with \ and " escaped.
orq() { local s=${1//\\/\\\\}; s=${s//\"/\\\"}; printf '"%s"' "$s"; }

# A fresh configuration, so the pictures show the device's defaults.
cat >"$work/pictures.orhost" <<SCRIPT
create "Browsing/Templates/Devices" "Verimast Device" dev
set dev "Auto Connect" false
idle
set dev "Storage Path" "/data/takes"
panel dev
panel dev --png $(orq "$out/main.png")
click dev "Camera Setup >"
panel dev --png $(orq "$out/camera-setup.png")
click dev "Close Setup <"
click dev "Crane Setup >"
panel dev --png $(orq "$out/crane-setup.png")
click dev "Close Setup <"
click dev "Settings"
idle
panel dev --png $(orq "$out/settings.png")
SCRIPT
env -u DISPLAY -u WAYLAND_DISPLAY "$top/build/bin/orhost" --quiet --config "$work" \
  --plugins "$top/build/lib/plugins" --script "$work/pictures.orhost" >/dev/null
echo "panel pictures in $out: main.png camera-setup.png crane-setup.png settings.png"
