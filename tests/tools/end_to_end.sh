#!/usr/bin/env bash
# verimast send → verimast record over loopback UDP → verimast cgi info, plus
# the tool's contract: --help everywhere, one-line errors, exit codes.
set -euo pipefail
verimast=$1
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/prelude.sh"

# Starts `verimast record` in the background and waits until it listens.
start_record() {  # out.cgi port [args...]
  local out=$1 port=$2; shift 2
  "$verimast" record "$out" --udp "$port" "$@" >"$out.stdout" 2>"$out.stderr" &
  record_pid=$!
  pids+=("$record_pid")
  for _ in $(seq 100); do
    grep -q "recording from" "$out.stderr" 2>/dev/null && return 0
    sleep 0.05
  done
  cat "$out.stderr" >&2
  fail "record did not start listening"
}

field() { sed -n "s/^$1 *//p" "$2"; }

# --- A take with a time code: the same count and span arrive as were sent.
port=$(free_port)
start_record "$work/take.cgi" "$port" --count 120 --seconds 20
"$verimast" send --udp "127.0.0.1:$port" --rate 100 --tc-rate 25 --count 120 --start-tc 01:02:03:04 --quiet >"$work/send.out"
wait "$record_pid" || fail "record exited with $?: $(cat "$work/take.cgi.stderr")"
grep -q "^sent 120 packets to 127.0.0.1:$port, TC 01:02:03:04 to TC 01:02:04:08," "$work/send.out" \
  || fail "send said: $(cat "$work/send.out")"
"$verimast" cgi info "$work/take.cgi" >"$work/info"
[ "$(field form "$work/info")" = "binary, 120 records" ] || fail "info: $(cat "$work/info")"
[ "$(field span "$work/info")" = "TC 01:02:03:04 to TC 01:02:04:08" ] || fail "span: $(field span "$work/info")"
[ "$(field checksums "$work/info")" = "120 good, 0 bad" ] || fail "checksums: $(field checksums "$work/info")"
[ "$(stat -c %s "$work/take.cgi")" = 7680 ] || fail "take size"

# Conversions: text reads back as the same take; csv has a header and a row per record.
"$verimast" cgi text "$work/take.cgi" -o "$work/take.txt"
"$verimast" cgi info "$work/take.txt" >"$work/info.txt"
[ "$(field form "$work/info.txt")" = "text, 120 records" ] || fail "text info: $(cat "$work/info.txt")"
[ "$(field span "$work/info.txt")" = "TC 01:02:03:04 to TC 01:02:04:08" ] || fail "text span"
[ "$("$verimast" cgi csv "$work/take.cgi" | wc -l)" = 121 ] || fail "csv rows"
# Its lens columns: calibrated in mm, m and f-number as info shows them, the wire's values beside.
"$verimast" cgi csv "$work/take.cgi" -o "$work/take.csv"
head -n 1 "$work/take.csv" | grep -q ",zoom_mm,focus_m,iris_f,track,zoom_raw,focus_raw,iris_raw$" ||
  fail "csv header: $(head -n 1 "$work/take.csv")"
awk -F, 'NR > 1 && !($12 > 0 && $12 + $16 == 0 && ($13 * $17 + 1) ^ 2 < 1e-10 && $14 + $18 == 0) { bad = 1 }
         END { exit bad }' "$work/take.csv" || fail "csv lens columns: $(sed -n 2p "$work/take.csv")"

# --- Faults, sent as the simulator sends them; recording ends on Ctrl-C and
# keeps everything that arrived: 70 sent, every 7th with a bad checksum.
port=$(free_port)
start_record "$work/faults.cgi" "$port"
"$verimast" send --udp "127.0.0.1:$port" --rate 200 --count 70 --frames --split --garbage-every 5 \
  --bad-checksum-every 7 --quiet >/dev/null
sleep 0.3
kill -INT "$record_pid"
wait "$record_pid" || fail "record after Ctrl-C exited with $?: $(cat "$work/faults.cgi.stderr")"
grep -q "^saved 60 packets" "$work/faults.cgi.stdout" || fail "after Ctrl-C: $(cat "$work/faults.cgi.stdout")"
"$verimast" cgi info "$work/faults.cgi" >"$work/info.faults"
[ "$(field span "$work/info.faults")" = "frame 0 to frame 68" ] || fail "fault span: $(field span "$work/info.faults")"

# --- A take sent back from its file arrives whole.
port=$(free_port)
start_record "$work/again.cgi" "$port" --count 120 --seconds 20
"$verimast" send --udp "127.0.0.1:$port" --from "$work/take.txt" --rate 200 --quiet >/dev/null
wait "$record_pid" || fail "record of a sent take: $(cat "$work/again.cgi.stderr")"
"$verimast" cgi text "$work/again.cgi" | cmp -s - "$work/take.txt" || fail "a take sent from text differs"

# --- The contract: --help everywhere, bad usage 2, run-time failure 1, one line each.
for cmd in send monitor record cgi ports decode; do
  "$verimast" "$cmd" --help | grep -q "^usage: verimast $cmd" || fail "$cmd --help"
done
expect() {  # code command...
  local want=$1; shift
  set +e
  "$verimast" "$@" >/dev/null 2>"$work/err"
  local got=$?
  set -e
  [ "$got" = "$want" ] || fail "'$*' exited $got, not $want: $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "'$*' did not say one line: $(cat "$work/err")"
  grep -q "^verimast[ :]" "$work/err" || fail "'$*': $(cat "$work/err")"
}
expect 2 frobnicate
expect 2 send --rate fast
expect 2 send --udp 127.0.0.1:1 --serial /dev/null
expect 2 send --udp 300.1.1.1:5
expect 2 send --start-tc 25:00:00:00
expect 2 monitor --udp 99999
expect 2 record
expect 1 record "$work/no/such/folder/take.cgi"
expect 2 cgi summarize "$work/take.cgi"
expect 1 cgi info "$work/missing.cgi"
expect 2 cgi plot "$work/take.cgi"
expect 1 monitor --udp "$(free_port)" --once --seconds 0.2
printf 'R1.00,1,2,3,4,5,6,7,8,9,0,10\nR2.00,1,2\n' >"$work/bad.txt"
expect 1 cgi csv "$work/bad.txt"
grep -q "line 2" "$work/err" || fail "the malformed line is not named: $(cat "$work/err")"
# --- What the sender's numbers tell: a sender that skips, repeats and swaps
# packets, heard by record (on HOST:PORT, sent to a bare port of this
# machine) and by monitor, and told by cgi info. 30 packets: #10 and #20 lost
# (#30, the last, cannot show), four sent twice, #11 and #22 after the next.
faults=(--rate 200 --count 30 --skip-every 10 --repeat-every 7 --swap-every 11 --quiet)
port=$(free_port)
start_record "$work/seq.cgi" "127.0.0.1:$port" --count 31 --seconds 20
"$verimast" send --udp "$port" "${faults[@]}" >"$work/send.out"
wait "$record_pid" || fail "record of the faulty sender: $(cat "$work/seq.cgi.stderr")"
grep -q "^saved 31 packets .*; by the sender's numbers 2 lost, 4 duplicated, 2 out of order$" "$work/seq.cgi.stdout" ||
  fail "record's summary: $(cat "$work/seq.cgi.stdout")"
grep -q "^sent 31 packets to 127.0.0.1:$port," "$work/send.out" || fail "send to a bare port: $(cat "$work/send.out")"
"$verimast" cgi info "$work/seq.cgi" >"$work/info.seq"
[ "$(field sequence "$work/info.seq")" = "2 lost in 2 gaps, 4 duplicated, 2 out of order, 1 run" ] ||
  fail "sequence: $(cat "$work/info.seq")"
[ "$(grep -c '^gap  ' "$work/info.seq")" = 2 ] || fail "gaps: $(cat "$work/info.seq")"
grep -q '^gap        #9 to #12: 1 lost before TC 10:00:00:' "$work/info.seq" || fail "first gap: $(cat "$work/info.seq")"
"$verimast" monitor --udp 0 --seconds 2 >"$work/monitor.out" 2>"$work/monitor.err" &
monitor=$!
pids+=("$monitor")
port=$(bound_port "$work/monitor.err")
[ -n "$port" ] || fail "monitor --udp 0 said: $(cat "$work/monitor.err")"
"$verimast" send --udp "127.0.0.1:$port" "${faults[@]}" >/dev/null
wait "$monitor" || fail "monitor of the faulty sender: $(cat "$work/monitor.err")"
grep -q "^sequence   lost 2, duplicated 4, out of order 2, sender restarts 0$" "$work/monitor.out" ||
  fail "monitor's sequence: $(cat "$work/monitor.out")"
grep -q "^arrivals   " "$work/monitor.out" || fail "monitor's arrivals: $(cat "$work/monitor.out")"
grep -q "^position  x .* m   pan" "$work/monitor.out" || fail "monitor's position: $(cat "$work/monitor.out")"

# --- A take tells its rate only once its time code turned over a second;
# send --from plays one that does not at --rate or its default.
[ "$(field duration "$work/info")" = "1.200 s of time code at 25 fps, 100 packets/s" ] ||
  fail "duration: $(field duration "$work/info")"
"$verimast" send --file "$work/short.bin" --count 12 --quiet >/dev/null
"$verimast" cgi info "$work/short.bin" >"$work/info.short"
field duration "$work/info.short" | grep -q "^unknown: " || fail "short take: $(cat "$work/info.short")"
! grep -q "packets/s" "$work/info.short" || fail "a short take states a rate: $(cat "$work/info.short")"
"$verimast" send --file "$work/sent.bin" --from "$work/short.bin" --quiet | grep -q ", 25 packets/s$" ||
  fail "send --from a short take"
"$verimast" send --file "$work/sent.bin" --from "$work/take.cgi" --quiet | grep -q ", 100 packets/s$" ||
  fail "send --from a take at its own pace"
grep -q "^zoom .* mm (calibrated; raw -" "$work/info" || fail "lens values: $(cat "$work/info")"

# --- Through midnight a take's times go on increasing.
"$verimast" send --file "$work/midnight.bin" --count 50 --start-tc 23:59:59:00 --quiet >/dev/null
"$verimast" cgi csv "$work/midnight.bin" |
  awk -F, 'NR > 2 && $2 <= last { bad = 1 } NR > 1 { last = $2 } END { exit bad || last != 1.96 }' ||
  fail "csv seconds through midnight: $("$verimast" cgi csv "$work/midnight.bin" | sed -n '25,27p')"
echo "end to end: ok"
