#!/usr/bin/env bash
# Sets up, builds and runs the demo on loopback: a simulated crane sends
# packets over UDP, `verimast monitor` shows them live, then `verimast record`
# records a take and `verimast cgi info` inspects it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/jobs.sh"
usage="usage: scripts/demo-tools.sh [--jobs N]

  Installs and builds what the demo needs (scripts/setup.sh --demo, scripts/build.sh
  --demo), then on loopback UDP, for about 10 seconds: a simulated crane, 'verimast
  monitor' showing it live, 'verimast record' recording a take into
  build/demo-tools-take.cgi, and 'verimast cgi info' telling what the take holds.

  --jobs N   N compilers at once (default \$CMAKE_BUILD_PARALLEL_LEVEL, else one a core)"
script_options "$usage" "$@"
no_words "$usage"
"$top/scripts/setup.sh" --demo
echo "== Building what the demo runs ($jobs compilers at once; the first build takes a few minutes)"
"$top/scripts/build.sh" --demo
verimast="$top/build/bin/verimast"
# The take is kept beside the build, for the commands the README shows.
take="$top/build/demo-tools-take.cgi"
. "$top/scripts/prelude.sh"
port=$(free_port)

echo "== A simulated crane at 25 packets/s on UDP port $port, as the link sees it (4 s)."
echo "   On purpose, a stray byte follows every 50th packet, as a noisy line would give: the link"
echo "   skips it to the next sync word (\"missed syncs\" goes up) and no packet is lost."
"$verimast" send --udp "127.0.0.1:$port" --seconds 5 --garbage-every 50 --quiet >/dev/null &
sender=$!
"$verimast" monitor --udp "$port" --seconds 4
wait "$sender" || true

echo
echo "== Recording 3 s of it into a take:"
"$verimast" record "$take" --udp "$port" --seconds 3.5 --quiet --force &
recorder=$!
sleep 0.3
"$verimast" send --udp "127.0.0.1:$port" --seconds 3 --quiet
wait "$recorder"

echo
echo "== The take:"
"$verimast" cgi info "$take"

echo
echo "== The take is kept as $take; to draw it:"
echo "   '$verimast' cgi plot '$take' -o take.png"
