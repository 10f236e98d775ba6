#!/usr/bin/env bash
# Takes that never end or are far too large, as a user may hand them over: a
# 40 GB sparse .cgi, /dev/zero, a named pipe, a folder. `cgi info`, `cgi
# text` and `send --from` refuse each at once with one line, exit status 1;
# orhost's importer says why on the trace and goes on. A take just under the
# size is read as ever. Usage: endless_takes.sh VERIMAST ORHOST PLUGIN_FOLDER
set -euo pipefail
verimast=$1 orhost=$2 plugins=$3
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/prelude.sh"

truncate -s 40G "$work/sparse.cgi"
mkfifo "$work/pipe.cgi"
mkdir "$work/folder.cgi"
# path|what the one line says
cases=(
  "$work/sparse.cgi|it holds 40.0 GiB (42949672960 bytes), more than a take can (at most 1073741824 bytes)"
  "/dev/zero|it is not a regular file"
  "$work/pipe.cgi|it is not a regular file"
  "$work/folder.cgi|it is not a regular file"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r take why <<<"$entry"
  for cmd in "cgi info" "cgi text" "send --file $work/sent.bin --from"; do
    set +e
    # shellcheck disable=SC2086
    timeout 20 "$verimast" $cmd "$take" >"$work/out" 2>"$work/err"
    status=$?
    set -e
    [ "$status" = 1 ] || fail "$cmd $take exited $status, not 1: $(head -c 300 "$work/err")"
    grep -qxF "verimast ${cmd%% *}: cannot read '$take': $why" "$work/err" || fail "$cmd $take: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "$cmd $take said more than one line: $(cat "$work/err")"
  done
done
[ ! -e "$work/sent.bin" ] || fail "send --from wrote packets of something that is no take"

# The importer in orhost: each refused with its reason, the host still answering.
script="$work/import.orhost"
for entry in "${cases[@]}"; do
  IFS='|' read -r take why <<<"$entry"
  printf 'menu "Verimast Importer" "%s"\n' "$take" >>"$script"
done
printf 'trace\n' >>"$script"
timeout 60 "$orhost" --quiet --plugins "$plugins" --config "$work/config" --script "$script" >"$work/host.out" 2>&1 ||
  fail "orhost: $(tail -5 "$work/host.out")"
grep -qF "[ERROR: Verimast Importer] - cannot read '$work/sparse.cgi': it holds 40.0 GiB" "$work/host.out" ||
  fail "importer, sparse take: $(cat "$work/host.out")"
for take in /dev/zero "$work/pipe.cgi" "$work/folder.cgi"; do
  grep -qF "[ERROR: Verimast Importer] - $take is not a regular file" "$work/host.out" ||
    fail "importer, $take: $(cat "$work/host.out")"
done

# A real take is read as ever.
"$verimast" send --file "$work/good.cgi" --count 50 --quiet >/dev/null
"$verimast" cgi info "$work/good.cgi" >"$work/out" || fail "cgi info of a take: $(cat "$work/out")"
grep -q "^form *binary, 50 records$" "$work/out" || fail "cgi info of a take: $(cat "$work/out")"
echo "endless and huge takes refused at once by the tool and the importer"
