#!/usr/bin/env bash
# The live view as a user meets it: orhost with the plug-in, the crane
# simulator at 25 packets a second. With a "Tracking Delay" of 3 frames at
# 25 frames a second the camera shows the sample sent 3 packets before the
# newest, and back at 0 the newest; "Clear Stats" shows 0 packets from then on.
set -euo pipefail
orhost=$1 plugins=$2 verimast=$3
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/prelude.sh"
port=$(free_port)

cat >"$work/delay.orhost" <<SCRIPT
create "Browsing/Templates/Devices" "Verimast Device" dev
set dev "Auto Connect" false
idle
set dev "Use UDP Communication" true
set dev "Network Port" $port
set dev "Camera Frame Rate" 25
set dev "Tracking Delay" 3
set dev "Active" true
idle
evaluate 500 --rate 100 --realtime
get dev "Complete Packets"
get "Verimast:Camera" "Packet Number"
get "Verimast:Camera" "TimeCode"
set dev "Tracking Delay" 0
evaluate 1 --rate 100
get "Verimast:Camera" "Packet Number"
get "Verimast:Camera" "TimeCode"
action dev "Clear Stats"
evaluate 2 --rate 100
get dev "Total Chars Read"
get dev "Complete Packets"
SCRIPT

# Packets arrive while orhost evaluates (four times a packet period), then stop.
(sleep 0.5; exec "$verimast" send --udp "127.0.0.1:$port" --rate 25 --count 50 --quiet) >/dev/null 2>&1 &
pids+=($!)
"$orhost" --plugins "$plugins" --script "$work/delay.orhost" --config "$work/config" --quiet >"$work/out" 2>&1 \
  || fail "orhost: $(cat "$work/out")"

received=$(sed -n 's/^dev "Complete Packets" = //p' "$work/out" | head -n 1)
[ "${received:-0}" -ge 10 ] || fail "only '${received}' packets arrived: $(cat "$work/out")"
numbers=($(sed -n 's/^Verimast:Camera "Packet Number" = //p' "$work/out"))
codes=$(sed -n 's/^Verimast:Camera "TimeCode" = //p' "$work/out")
[ "${#numbers[@]}" -eq 2 ] || fail "no packet numbers: $(cat "$work/out")"
delayed=${numbers[0]} newest=${numbers[1]}
[ "$((newest - delayed))" -eq 3 ] || fail "the delayed camera shows packet $delayed, the newest is $newest"
python3 - "$codes" <<'PY' || fail "time codes not 3 frames apart: $codes"
import sys
a, b = (list(map(float, line.split())) for line in sys.argv[1].splitlines())
frames = lambda t: ((t[0] * 60 + t[1]) * 60 + t[2]) * 25 + t[3]
sys.exit(0 if frames(b) - frames(a) == 3 else 1)
PY
cleared=$(sed -n 's/^dev "\(Total Chars Read\|Complete Packets\)" = //p' "$work/out" | tail -n 2 | tr '\n' ' ')
[ "$cleared" = "0 0 " ] || fail "after \"Clear Stats\" the statistics show '$cleared'"
echo "ok: cleared statistics show 0; with 3 frames of delay the camera shows packet $delayed, 3 before the newest $newest"
