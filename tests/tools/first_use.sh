#!/usr/bin/env bash
# The tool as a new user meets it: what it refuses, what it defaults to, what
# it shows. Usage: first_use.sh VERIMAST
set -euo pipefail
verimast=$1
work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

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
  [ "$(stat -c '%s %a %Y' "$target")" = "$before" ] || fail "$target was changed"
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
head -c 4096 /bin/sh >"$work/program"
head -c 6400 /dev/zero | tr '\0' '\1' >"$work/ones"  # 100 records of 0x01 bytes, no 0x80: text
head -c 6400 /dev/zero >"$work/zeros.bin"
printf '\x80' | dd of="$work/zeros.bin" bs=1 seek=6399 conv=notrunc 2>/dev/null  # binary, no valid record
for take in passwd empty program zeros.bin ones; do
  for cmd in "cgi info" "cgi text" "send --file $work/sent.bin --from"; do
    # shellcheck disable=SC2086
    run 1 $cmd "$work/$take"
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
  grep -q "^sent $count packets" "$work/out" || fail "send --from $take: $(cat "$work/out")"
done
run 0 cgi info "$work/good.bin"

echo "first use: ok"
