#!/usr/bin/env bash
# Draws the device panel in each of its modes, and with its settings open, as
# the README shows it. Usage: scripts/panel-pictures.sh [FOLDER] (default docs/panel)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(mkdir -p "${1:-$top/docs/panel}" && cd "${1:-$top/docs/panel}" && pwd)
"$top/scripts/build.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A fresh configuration, so the pictures show the device's defaults.
cat >"$work/pictures.orhost" <<SCRIPT
create "Browsing/Templates/Devices" "Verimast Device" dev
set dev "Auto Connect" false
idle
set dev "Storage Path" "/data/takes"
panel dev
panel dev --png "$out/main.png"
click dev "Camera Setup >"
panel dev --png "$out/camera-setup.png"
click dev "Close Setup <"
click dev "Crane Setup >"
panel dev --png "$out/crane-setup.png"
click dev "Close Setup <"
click dev "Settings"
idle
panel dev --png "$out/settings.png"
SCRIPT
env -u DISPLAY -u WAYLAND_DISPLAY "$top/build/bin/orhost" --quiet --config "$work" \
  --plugins "$top/build/lib/plugins" --script "$work/pictures.orhost" >/dev/null
echo "panel pictures in $out: main.png camera-setup.png crane-setup.png settings.png"
