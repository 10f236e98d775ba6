#!/usr/bin/env bash
# Sets up, builds and runs the demo: a simulated crane on loopback UDP feeds a
# "Verimast Device" in the headless host; its camera follows the crane live.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/jobs.sh"
usage="usage: scripts/demo.sh [--jobs N]

  Installs the Debian packages the demo needs (scripts/setup.sh --demo: on a bare
  Debian 12 about 230 MB to download), builds what it runs (scripts/build.sh --demo:
  no tests), then runs it for about 20 seconds: a simulated crane on loopback UDP
  feeds a \"Verimast Device\" in the headless host, whose camera follows it live; a
  two-second take is recorded, then imported back as a camera.

  --jobs N   N compilers at once (default \$CMAKE_BUILD_PARALLEL_LEVEL, else one a core)

  Leaves in build/: demo.orhost (the host script it ran), demo-crane.png (the viewer
  with the HUD), demo-takes/ (the take as CGI and FBX), demo-import.orhost (the import
  as a host script of its own), demo-import.fbx and demo-import.png."
script_options "$usage" "$@"
no_words "$usage"
"$top/scripts/setup.sh" --demo
echo "== Building what the demo runs ($jobs compilers at once; the first build takes a few minutes)"
"$top/scripts/build.sh" --demo
bin="$top/build/bin"
. "$top/scripts/prelude.sh"
# A word of a host script: in double quotes, with \ and " escaped.
orq() { local s=${1//\\/\\\\}; s=${s//\"/\\\"}; printf '"%s"' "$s"; }
port=$(free_port)
seconds=8
takes="$top/build/demo-takes"
shot="$top/build/demo-crane.png"
mkdir -p "$takes"

# The host script: a device on UDP, activated, evaluated in real time at 25 Hz.
# Kept beside the build, so what orhost says of a line names a file that is there.
script="$top/build/demo.orhost"
{
  echo 'create "Browsing/Templates/Devices" "Verimast Device" dev'
  echo 'set dev "Auto Connect" false'
  echo 'idle'
  echo 'set dev "Use UDP Communication" true'
  echo "set dev \"Network Port\" $port"
  # The compact crane follows the simulated move (the head holds the camera's pivot point).
  echo 'set dev "Camera Crane Presets" "Verimast VX-8 Compact"'
  echo 'idle'
  # The viewer from the start, through a camera beside the crane at eye height:
  # the HUD shows each message as it comes, as a host's viewer does.
  echo 'create "Browsing/Templates/Elements" "Camera" shot'
  echo 'set shot "Lcl Translation" 760 200 120'
  echo 'set shot "Lcl Rotation" -178.39 25.93 -176.33'
  echo 'viewer 800 600 shot'
  echo 'manipulator "Verimast Manip" on'
  echo 'set dev "Active" true'
  echo 'idle'
  echo 'trace'
  for ((s = 1; s <= seconds; s++)); do
    echo 'evaluate 25 --rate 25 --realtime'
    for p in '"Streaming Rate"' '"TimeCode Frame Rate"'; do echo "get dev $p"; done
    for p in '"TimeCode"' '"Lcl Translation"' '"Lcl Rotation"' '"Field Of View"' '"Zoom"' '"Specific Distance"'; do
      echo "get \"Verimast:Camera\" $p"
    done
  done
  for p in '"Total Chars Read"' '"Complete Packets"' '"Total Check Sum Errors"' '"Total Missed Syncs"'; do
    echo "get dev $p"
  done
  # A two-second take while the crane moves: saved as FBX and CGI when record mode ends.
  echo "set dev \"Storage Path\" $(orq "$takes")"
  echo 'record on'
  echo 'play'
  echo 'evaluate 50 --rate 25 --realtime'
  echo 'stop'
  echo 'record off'
  echo 'evaluate 1'
  # The HUD over the crane: the link's state live, the take's first saved file on its message line.
  echo 'evaluate 5 --rate 25 --realtime'
  echo "screenshot $(orq "$shot")"
  echo 'set dev "Active" false'
  echo 'trace'
} >"$script"

echo "== A simulated crane sends 25 packets/s to UDP port $port. Faults on purpose, as a noisy line gives them:"
echo "   a stray byte after every 60th packet (skipped to the next sync, \"missed syncs\" goes up; no packet lost) and a wrong"
echo "   checksum in every 100th (counted and dropped; the camera keeps the previous sample)"
"$bin/verimast" send --udp "127.0.0.1:$port" --rate 25 --seconds $((seconds + 4)) \
  --garbage-every 60 --bad-checksum-every 100 --quiet >/dev/null &
sender=$!
# The table shows focus in metres, as the crane tools do: the camera's
# "Specific Distance" is in centimetres (the device's "Focus Scale" of 100).
# mawk reads a pipe in large blocks unless told the input is interactive.
awk_live=()
awk -W version 2>/dev/null | grep -qi mawk && awk_live=(-W interactive)
echo "== The host loads the plug-in, adds a \"Verimast Device\" on that port and switches it on"
echo
"$bin/orhost" --plugins "$top/build/lib/plugins" --script "$script" --config "$work/config" --quiet |
  awk "${awk_live[@]}" -v seconds="$seconds" '
    /^\[HUD\] / { sub(/^\[HUD\] /, ""); print "  HUD message: " $0; fflush(); next }
    / = / {
      key = $0; sub(/ = .*/, "", key); value = $0; sub(/^[^=]*= /, "", value)
      v[key] = value
      if (key ~ /Specific Distance/) {
        if (!header) {
          printf "  %-4s %-6s %-12s %-30s %-24s %-7s %-10s %s\n", "t/s", "rate", "time code", "camera position (cm)", "rotation (deg)", "FOV", "zoom (mm)", "focus (m)"
          header = 1
        }
        split(v["Verimast:Camera \"TimeCode\""], tc, " ")
        split(v["Verimast:Camera \"Lcl Translation\""], p, " ")
        split(v["Verimast:Camera \"Lcl Rotation\""], r, " ")
        printf "  %-4d %-6.1f %02d:%02d:%02d:%02d  %9.1f %9.1f %9.1f   %7.2f %7.2f %7.2f  %6.2f  %9.1f  %9.2f\n", ++t,
          v["dev \"Streaming Rate\""], tc[1], tc[2], tc[3], tc[4], p[1], p[2], p[3], r[1], r[2], r[3],
          v["Verimast:Camera \"Field Of View\""], v["Verimast:Camera \"Zoom\""], v["Verimast:Camera \"Specific Distance\""] / 100
        fflush()
      }
      if (key ~ /Total Missed Syncs/) {
        printf "\n  link statistics: %s bytes, %s packets, %s checksum errors, %s missed syncs\n",
          v["dev \"Total Chars Read\""], v["dev \"Complete Packets\""], v["dev \"Total Check Sum Errors\""], v["dev \"Total Missed Syncs\""]
      }
    }'
wait "$sender" 2>/dev/null || true
sender=""
[ -f "$shot" ] && echo && echo "== The viewer's picture of the crane with the HUD at the end: $shot"
cgi=$(ls -t "$takes"/*.cgi 2>/dev/null | head -n 1 || true)
if [ -n "$cgi" ]; then
  # The import as a script of its own beside the build, so the command below
  # works from any folder and leaves something to look at.
  import="$top/build/demo-import.orhost"
  {
    echo '# Imports the demo'"'"'s take as a camera, prints its keys, saves the scene and draws it.'
    echo "menu \"Verimast Importer\" $(orq "$cgi")"
    echo '# The scene at the take'"'"'s first frame: the camera there, its path through the keys.'
    echo 'goto start'
    echo 'evaluate 1'
    echo 'keys "Verimast:Imported Camera" "Lcl Translation"'
    echo "save $(orq "$top/build/demo-import.fbx")"
    echo 'viewer 800 600'
    echo "screenshot $(orq "$top/build/demo-import.png")"
  } >"$import"
  command="'$bin/orhost' --plugins '$top/build/lib/plugins' --quiet --script '$import'"
  echo
  echo "== The take went to $takes (${cgi##*/} and the FBX of the same name). To import the CGI as a camera:"
  echo "   $command"
  "$bin/orhost" --plugins "$top/build/lib/plugins" --config "$work/config" --quiet --script "$import" |
    awk -F', ' '/"Lcl Translation" X:/ { print "   which prints the keys of \"Verimast:Imported Camera\" (" NF " on each channel)," }'
  [ -f "$top/build/demo-import.fbx" ] && [ -f "$top/build/demo-import.png" ] &&
    echo "   saves the scene as build/demo-import.fbx and draws it into build/demo-import.png"
fi
