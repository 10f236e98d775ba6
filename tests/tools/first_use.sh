#!/usr/bin/env bash
# The tool as a new user meets it: what it refuses, what it defaults to, what
# it shows. Usage: first_use.sh VERIMAST ORHOST PLUGIN_FOLDER SOURCE_FOLDER
set -euo pipefail
verimast=$1 orhost=$2 plugins=$3 top=$4
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/prelude.sh"

# run CODE ARGS...: exit status CODE, stderr in $work/err, stdout in $work/out.
run() {
  local want=$1; shift
  set +e
  "$verimast" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  set -e
  [ "$got" = "$want" ] || fail "'$*' exited $got, not $want: $(cat "$work/err")"
}

# --- send --serial writes only to a terminal device, and touches nothing else.
printf 'keep me\n' >"$work/file"
chmod 0640 "$work/file"
mkfifo "$work/fifo"
mkdir "$work/folder"
for target in "$work/file" "$work/fifo" "$work/folder" /dev/null; do
  before=$(stat -c '%s %a %Y' "$target")
  run 1 send --serial "$target" --count 3 --rate 1000 --quiet
  grep -q "is not a serial line" "$work/err" || fail "$target: $(cat "$work/err")"
  # Only what this test made: others may write to /dev/null meanwhile.
  [ "${target#"$work"}" = "$target" ] || [ "$(stat -c '%s %a %Y' "$target")" = "$before" ] || fail "$target was changed"
done
[ "$(cat "$work/file")" = "keep me" ] || fail "the file's bytes changed"
run 1 send --serial "$work/new" --count 3 --quiet
[ ! -e "$work/new" ] || fail "send --serial created a file"
# A pseudo-terminal is a line: its other end reads the three packets.
python3 - "$verimast" <<'PY' || fail "send --serial to a pseudo-terminal"
import os, pty, subprocess, sys
master, slave = pty.openpty()
r = subprocess.run([sys.argv[1], "send", "--serial", os.ttyname(slave), "--count", "3", "--rate", "1000", "--quiet"],
                   capture_output=True, text=True)
got = b""
while len(got) < 192:
    got += os.read(master, 192 - len(got))
sys.exit(0 if r.returncode == 0 and got[:4] == bytes([0xA5, 0x5A, 0x7A, 0x7F]) and got[64:68] == got[:4] else 1)
PY

# --- cgi info and send --from: what is no take says so, with exit status 1.
printf 'root:x:0:0:root:/root:/bin/bash\n' >"$work/passwd"
: >"$work/empty"
head -c 4096 "$verimast" >"$work/program"
head -c 6400 /dev/zero | tr '\0' '\1' >"$work/ones"  # 100 records of 0x01 bytes, no 0x80: text
head -c 6400 /dev/zero >"$work/zeros.bin"
printf '\x80' | dd of="$work/zeros.bin" bs=1 seek=6399 conv=notrunc 2>/dev/null  # binary, no valid record
for take in passwd empty program zeros.bin ones; do
  for cmd in "cgi info" "cgi text" "send --from"; do
    # The command's words as an array: a path stays one word whatever it holds.
    case "$cmd" in
      "cgi info") words=(cgi info) ;;
      "cgi text") words=(cgi text) ;;
      *) words=(send --file "$work/sent.bin" --from) ;;
    esac
    run 1 "${words[@]}" "$work/$take"
    grep -q "^verimast [a-z]*: '$work/$take' is not a CGI take: " "$work/err" || fail "$cmd $take: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "$cmd $take said more than one line: $(cat "$work/err")"
  done
done
[ ! -e "$work/sent.bin" ] || fail "send --from wrote packets of something that is no take"

# A take with a part that was not read: what was read is shown or sent, the status is 1.
"$verimast" send --file "$work/good.bin" --count 5 --frames >/dev/null
cp "$work/good.bin" "$work/tail.bin"
printf 'xyz' >>"$work/tail.bin"
printf 'R1.00,1,2,3,4,5,6,7,8,9,0,10\nR2.00,1,2\nR3.00,1,2,3,4,5,6,7,8,9,0,10\n' >"$work/badline.txt"
for case in "tail.bin|binary|5|3 bytes" "badline.txt|text|1|line 2"; do
  IFS='|' read -r take form count why <<<"$case"
  run 1 cgi info "$work/$take"
  grep -q "^form *$form, $count records$" "$work/out" || fail "info $take: $(cat "$work/out")"
  grep -q "$why" "$work/err" || fail "info $take: $(cat "$work/err")"
  run 1 send --file "$work/sent.bin" --from "$work/$take" --quiet
  grep -q "$why" "$work/err" || fail "send --from $take: $(cat "$work/err")"
  grep -qE "^sent $count packets? " "$work/out" || fail "send --from $take: $(cat "$work/out")"
done
run 0 cgi info "$work/good.bin"

# --- One default UDP port for the device and the tools: the device's.
device_port=$(printf 'create "Browsing/Templates/Devices" "Verimast Device" dev\nget dev "Network Port"\n' |
  "$orhost" --quiet --config "$work/config" --plugins "$plugins" | sed -n 's/^dev "Network Port" = //p')
[ -n "$device_port" ] || fail "no \"Network Port\" from the device"
# Other test runs on this machine share the port: send nothing to it, and
# let monitor hear something or not, as long as it names the port.
run 0 send --count 0 --quiet
grep -q "^sent 0 packets to 127.0.0.1:$device_port," "$work/out" || fail "send's default: $(cat "$work/out")"

# --- send tells the span of what it sent, in words that fit the count, and
# off a terminal its progress comes as lines, never a carriage return.
run 0 send --file "$work/skipped.bin" --count 10 --tc-rate 25 --start-tc 01:00:00:00 --skip-every 10 --quiet
grep -q "^sent 9 packets to $work/skipped.bin, TC 01:00:00:00 to TC 01:00:00:08," "$work/out" ||
  fail "send --skip-every: $(cat "$work/out")"
run 0 send --file "$work/one.bin" --count 1 --quiet
grep -q "^sent 1 packet to $work/one.bin, " "$work/out" || fail "send of one: $(cat "$work/out")"
run 0 send --udp "127.0.0.1:$(free_port)" --count 30 --rate 20
grep -qE "^sent [0-9]+ packets$" "$work/err" || fail "send's progress off a terminal: $(cat -A "$work/err")"
! grep -q $'\r' "$work/err" || fail "send's progress off a terminal has a carriage return: $(cat -A "$work/err")"
"$verimast" monitor --once --seconds 0.2 >"$work/out" 2>&1 || true
# A parallel test may hold the port: then the refusal must name it.
grep -qE "UDP port $device_port |cannot listen on UDP port $device_port " "$work/out" ||
  fail "monitor's default: $(cat "$work/out")"
for cmd in send monitor record; do
  "$verimast" "$cmd" --help | grep -q "default.*$device_port" || fail "$cmd --help does not say $device_port"
done
grep -q "$device_port" "$top/README.md" || fail "the README does not say the port"

# --- monitor --udp 0 shows the port it bound; --once shows no rate from one packet.
"$verimast" monitor --udp 0 --once --seconds 20 >"$work/monitor.out" 2>"$work/monitor.err" &
monitor=$!
pids+=("$monitor")
port=$(bound_port "$work/monitor.err")
[ -n "$port" ] && [ "$port" != 0 ] || fail "monitor --udp 0 said: $(cat "$work/monitor.err")"
"$verimast" send --udp "127.0.0.1:$port" --count 3 --rate 100 --quiet >/dev/null
wait "$monitor" || fail "monitor --once exited $?: $(cat "$work/monitor.err")"
head -n 1 "$work/monitor.out" | grep -q "^UDP port $port  packets [1-3] " || fail "monitor: $(cat "$work/monitor.out")"
! grep -q "packets/s\|tc rate" "$work/monitor.out" || fail "monitor --once shows a rate: $(cat "$work/monitor.out")"

# --- Bad usage exits 2, and every --help says so.
for cmd in "" send monitor record cgi ports decode; do
  # shellcheck disable=SC2086
  "$verimast" $cmd --help | grep -q "2 bad usage" || fail "'verimast $cmd --help' does not name exit status 2"
done
for bad in "send --udp 300.1.1.1:5" "send --udp 127.0.0.1:0" "send --udp localhost" "record x.cgi --convert" \
           "monitor --udp 65536" "ports --all" "decode" "cgi info a b"; do
  # shellcheck disable=SC2086
  run 2 $bad
  [ "$(wc -l <"$work/err")" = 1 ] || fail "'$bad' did not say one line: $(cat "$work/err")"
done
! "$verimast" record --help | grep -q -- "--convert" || fail "record --help lists --convert"

# --- record keeps an existing take unless told --force.
cp "$work/good.bin" "$work/old.cgi"
run 1 record "$work/old.cgi" --udp 0 --seconds 0.1
grep -q "exists.*--force" "$work/err" || fail "record over a take: $(cat "$work/err")"
cmp -s "$work/good.bin" "$work/old.cgi" || fail "record changed an existing take"
port=$(free_port)
"$verimast" record "$work/old.cgi" --udp "$port" --count 2 --seconds 20 --force --quiet >"$work/record.out" 2>"$work/record.err" &
record=$!
pids+=("$record")
for _ in $(seq 200); do grep -q "recording from" "$work/record.err" && break; sleep 0.05; done
"$verimast" send --udp "127.0.0.1:$port" --count 2 --rate 100 --quiet >/dev/null
wait "$record" || fail "record --force: $(cat "$work/record.err")"
[ "$(stat -c %s "$work/old.cgi")" = 128 ] || fail "record --force did not replace the take"

# --- The scripts and the README as a newcomer runs them.
run_script() {  # code script args...
  local want=$1 script=$2; shift 2
  set +e
  bash "$top/scripts/$script" "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  set -e
  [ "$got" = "$want" ] || fail "scripts/$script $* exited $got, not $want: $(cat "$work/err")"
}
run_script 0 fuzz.sh --help
grep -q "^usage: scripts/fuzz.sh" "$work/out" || fail "fuzz.sh --help: $(cat "$work/out")"
run_script 2 fuzz.sh soon
grep -q "usage" "$work/err" || fail "fuzz.sh soon: $(cat "$work/err")"
# Every script parses (the demo's is not run here: it installs and builds).
for script in "$top"/scripts/*.sh; do
  bash -n "$script" 2>"$work/err" || fail "$script does not parse: $(cat "$work/err")"
done
# Every script says how it is used, and takes --jobs N (refusing what is no number).
for script in build.sh demo.sh demo-tools.sh test.sh test-windows.sh fuzz.sh panel-pictures.sh take-plot.sh \
              windows-deps.sh; do
  if [ "$script" != test-windows.sh ] && [ "$script" != windows-deps.sh ]; then
    run_script 0 "$script" --help
    grep -qi "^usage: scripts/$script .*--jobs N" "$work/out" || fail "$script --help: $(cat "$work/out")"
  fi
  run_script 2 "$script" --jobs 0
  grep -q -- "--jobs wants a whole number" "$work/err" || fail "$script --jobs 0: $(cat "$work/err")"
done
run_script 0 setup.sh --help
grep -q -- "--demo" "$work/out" || fail "setup.sh --help: $(cat "$work/out")"
# Commands in the README run from the top folder, as typed.
! grep -nE '^(verimast|orhost) ' "$top/README.md" || fail "the README calls a program without build/bin/"

echo "first use: ok"
