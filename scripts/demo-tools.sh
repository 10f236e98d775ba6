#!/usr/bin/env bash
# Sets up, builds and runs the demo on loopback: a simulated crane sends
# packets over UDP, `verimast monitor` shows them live, then `verimast record`
# records a take and `verimast cgi info` inspects it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
echo "== Building (the first build takes about half a minute; ninja shows its progress)"
"$top/scripts/build.sh"
verimast="$top/build/bin/verimast"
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
"$verimast" record "$work/take.cgi" --udp "$port" --seconds 3.5 --quiet &
recorder=$!
sleep 0.3
"$verimast" send --udp "127.0.0.1:$port" --seconds 3 --quiet
wait "$recorder"

echo
echo "== The take:"
"$verimast" cgi info "$work/take.cgi"
