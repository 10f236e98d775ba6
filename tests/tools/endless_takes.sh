#!/usr/bin/env bash
# Takes that never end or are far too large, as a user may hand them over: a
# 40 GB sparse .cgi, /dev/zero, a named pipe, a folder. `cgi info`, `cgi
# text` and `send --from` refuse each at once with one line, exit status 1;
# orhost's importer says why on the trace and the script line fails. A take just under the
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
  for cmd in "cgi info" "cgi text" "send --from"; do
    # Each command as its words; send's output file a word of its own, whatever its path holds.
    read -r -a words <<<"$cmd"
    [ "${words[0]}" = send ] && words=(send --file "$work/sent.bin" --from)
    set +e
    timeout 20 "$verimast" "${words[@]}" "$take" >"$work/out" 2>"$work/err"
    status=$?
    set -e
    [ "$status" = 1 ] || fail "$cmd $take exited $status, not 1: $(head -c 300 "$work/err")"
    grep -qxF "verimast ${cmd%% *}: cannot read '$take': $why" "$work/err" || fail "$cmd $take: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "$cmd $take said more than one line: $(cat "$work/err")"
  done
done
[ ! -e "$work/sent.bin" ] || fail "send --from wrote packets of something that is no take"

# The importer in orhost: each refused with its reason, and the host script
# line that asked for it fails (exit status 1) with the host still answering.
import_refused() {  # TAKE TEXT: the import of TAKE fails and the trace holds TEXT
  local script="$work/import.orhost" status=0
  printf 'menu "Verimast Importer" "%s"\n' "$1" >"$script"
  timeout 60 "$orhost" --quiet --plugins "$plugins" --config "$work/config" --script "$script" \
    >"$work/host.out" 2>&1 || status=$?
  [ "$status" = 1 ] || fail "orhost importing $1 exited $status, not 1: $(tail -5 "$work/host.out")"
  grep -qF "$2" "$work/host.out" || fail "importer, $1: $(cat "$work/host.out")"
}
import_refused "$work/sparse.cgi" "[ERROR: Verimast Importer] - cannot read '$work/sparse.cgi': it holds 40.0 GiB"
for take in /dev/zero "$work/pipe.cgi" "$work/folder.cgi"; do
  import_refused "$take" "[ERROR: Verimast Importer] - $take is not a regular file"
done

# A real take is read as ever.
"$verimast" send --file "$work/good.cgi" --count 50 --quiet >/dev/null
"$verimast" cgi info "$work/good.cgi" >"$work/out" || fail "cgi info of a take: $(cat "$work/out")"
grep -q "^form *binary, 50 records$" "$work/out" || fail "cgi info of a take: $(cat "$work/out")"
echo "endless and huge takes refused at once by the tool and the importer"
