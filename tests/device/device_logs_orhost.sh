#!/usr/bin/env bash
# Two Verimast Devices in one orhost, as a user drives them: each logs its own
# link to its own file, switching one off leaves the other's log running, a
# log that cannot be opened leaves its filename empty and says why, and
# "Network Port" keeps to the ports UDP has.
set -euo pipefail
orhost=$1 plugins=$2 verimast=$3
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/prelude.sh"

portA=$(free_port) portB=$(free_port)
mkdir -p "$work/logsA" "$work/logsB"
cat >"$work/two.orhost" <<SCRIPT
create "Browsing/Templates/Devices" "Verimast Device" devA
create "Browsing/Templates/Devices" "Verimast Device" devB
set devA "Auto Connect" false
set devB "Auto Connect" false
idle
set devA "Use UDP Communication" true
set devB "Use UDP Communication" true
set devA "Network Port" $portA
set devB "Network Port" $portB
set devA "Storage Path" "$work/logsA"
set devB "Storage Path" "$work/logsB"
set devA "Log Communicate Enable" true
set devB "Log Communicate Enable" true
set devA "Active" true
set devB "Active" true
get devA "Log Communicate Filename"
get devB "Log Communicate Filename"
set devA "Active" false
evaluate 50 --rate 25 --realtime
set devB "Active" false
set devA "Storage Path" "$work/no/such/folder"
set devA "Active" true
get devA "Log Communicate Filename"
set devB "Network Port" 70000
get devB "Network Port"
trace
SCRIPT

# Every packet B receives has a bad checksum: each one is a line in B's log only.
"$verimast" send --udp "127.0.0.1:$portB" --rate 50 --seconds 60 --bad-checksum-every 1 --quiet >/dev/null &
pids+=("$!")
"$orhost" --plugins "$plugins" --script "$work/two.orhost" --config "$work/config" --quiet >"$work/out" 2>&1 \
  || fail "orhost: $(cat "$work/out")"

fileA=$(sed -n 's/^devA "Log Communicate Filename" = //p' "$work/out" | head -n 1)
fileB=$(sed -n 's/^devB "Log Communicate Filename" = //p' "$work/out")
[ -f "$fileA" ] && [ -f "$fileB" ] || fail "log files: '$fileA' '$fileB'"
grep -q "UDP Socket binded to a server port $portA" "$fileA" || fail "A's log lacks its own port"
grep -q "UDP Socket binded to a server port $portB" "$fileA" && fail "A's log holds B's lines"
grep -q "UDP Socket binded to a server port $portB" "$fileB" || fail "B's log lacks its own port"
grep -q "UDP Socket binded to a server port $portA" "$fileB" && fail "B's log holds A's lines"
grep -q "\[Stream process\] checksum error" "$fileB" || fail "B's log stopped when A went off"
grep -q "\[Stream process\] checksum error" "$fileA" && fail "A's log got B's checksum errors"

failed=$(sed -n 's/^devA "Log Communicate Filename" = //p' "$work/out" | sed -n 2p)
[ -z "$failed" ] || fail "a log that did not open still shows '$failed'"
grep -q "cannot open log file .*No such file or directory" "$work/out" || fail "no reason given: $(cat "$work/out")"
grep -qx 'devB "Network Port" = 65535' "$work/out" || fail "Network Port left UDP's range"
echo "ok: two devices, two logs; a failed log says why; the port stays in range"
