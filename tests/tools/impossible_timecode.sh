#!/usr/bin/env bash
# `cgi info` of a take whose time code cannot be (31:63:63:31 fits the frame
# word's fields, no clock shows it): the record is named, left out of the
# take's timing (the rate stays the time code's own), exit status 1. The
# largest time code that can be is read as ever. Usage: impossible_timecode.sh VERIMAST
set -euo pipefail
verimast=$1
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/prelude.sh"

# A text take line of time code H:M:S:F (the frame word as a signed integer).
line() {
  local word=$(((1 << 31) | $1 << 17 | $2 << 11 | $3 << 5 | $4))
  printf 'R%d.00,1,2,3,4,5,6,-35,-0.5,-2.8,0,1.5\n' $((word - (1 << 32)))
}
# 30 records at 25 fps from 10:00:00:00, with one time code put in as the 11th.
take() {
  for f in $(seq 0 29); do
    if [ "$f" = 10 ]; then line "$@"; else line 10 0 $((f / 25)) $((f % 25)); fi
  done
}

# time code|exit status|what cgi info says of it
cases=(
  "31 63 63 31|1|1 record holds a time code that cannot be, the first record 10 (TC 31:63:63:31)"
  "24 0 0 0|1|the first record 10 (TC 24:00:00:00)"
  "10 0 60 0|1|the first record 10 (TC 10:00:60:00)"
  "10 0 0 30|1|the first record 10 (TC 10:00:00:30)"
  "10 0 0 10|0|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r tc want said <<<"$entry"
  # shellcheck disable=SC2086
  take $tc >"$work/take.cgi"
  set +e
  "$verimast" cgi info "$work/take.cgi" >"$work/out" 2>"$work/err"
  status=$?
  set -e
  [ "$status" = "$want" ] || fail "$tc: exit status $status, not $want: $(cat "$work/err")"
  grep -q "^duration   .* at 25 fps" "$work/out" || fail "$tc: the take's rate: $(cat "$work/out")"
  if [ -n "$said" ]; then
    grep -qF "$said; left out of the take's timing" "$work/out" || fail "$tc: info: $(cat "$work/out")"
    grep -qF "verimast cgi: $work/take.cgi: " "$work/err" && grep -qF "$said" "$work/err" ||
      fail "$tc: stderr: $(cat "$work/err")"
  else
    grep -q "^bad tc" "$work/out" && fail "$tc: a good time code called bad: $(cat "$work/out")"
  fi
done
# The latest time code a day has is one that can be.
{ line 23 59 59 28; line 23 59 59 29; } >"$work/take.cgi"
"$verimast" cgi info "$work/take.cgi" >"$work/out" 2>"$work/err" || fail "23:59:59:29: $(cat "$work/err")"
echo "time codes that cannot be are named and left out of a take's timing"
