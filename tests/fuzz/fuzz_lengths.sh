#!/usr/bin/env bash
# Every fuzz target is run with a length that holds each of its seeds and
# kept findings: a seed cut short never shows the fuzzer what lies past the
# cut (the scene reader's 32 KiB seed under 4096 bytes reached a third of
# its coverage).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
fail() { echo "fuzz lengths: $*" >&2; exit 1; }
lines=$(bash "$top/scripts/fuzz.sh" --lengths) || fail "scripts/fuzz.sh --lengths failed"
for seeds in "$top"/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  line=$(grep "^$name " <<<"$lines") || fail "$name: no length"
  len=$(sed -n 's/.*-max_len=\([0-9]*\).*/\1/p' <<<"$line")
  [ -n "$len" ] || fail "$name: no -max_len in '$line'"
  while IFS= read -r -d '' f; do
    size=$(stat -c %s "$f")
    [ "$size" -le "$len" ] || fail "$name: $(basename "$f") of $size bytes is cut to $len"
  done < <(find "$seeds" "$top/fuzz/findings/$name" -type f -print0 2>/dev/null)
done
echo "fuzz lengths: ok"
