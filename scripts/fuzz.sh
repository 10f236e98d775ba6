#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a few seconds. Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
usage="usage: scripts/fuzz.sh [SECONDS] [--jobs N]   build the fuzz targets with clang (build-fuzz/,
       N compilers at once) and run each for SECONDS (a whole number, default 5); what a target
       finds (crashes, leaks, timeouts) is kept in fuzz/findings/NAME/, which the ordinary tests
       replay; exit status 2 for bad usage"
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/jobs.sh"
script_options "$usage" "$@"
secs=${words[0]:-5}
if [ ${#words[@]} -gt 1 ] || ! [[ "$secs" =~ ^[0-9]+$ ]] || [ "$secs" -eq 0 ]; then
  echo "fuzz.sh: '${words[*]}' is not a number of seconds" >&2
  echo "$usage" >&2
  exit 2
fi
"$top/scripts/setup.sh"
"$top/scripts/build.sh" --fuzz

# Inputs a target needs to be large to reach its faults, from the start: the
# presets and settings readers nest and repeat, which short inputs never do.
length_flags() {
  case "$1" in
    presets|settings) echo "-max_len=131072 -len_control=0" ;;
    *) echo "-max_len=4096" ;;
  esac
}

found=0
for t in "$top"/build-fuzz/bin/fuzz_*; do
  name=$(basename "$t"); name=${name#fuzz_}
  corpus=$(mktemp -d)
  seeds="$top/fuzz/corpus/$name"
  findings="$top/fuzz/findings/$name"
  mkdir -p "$findings"
  before=$(ls -A "$findings" | wc -l)
  [ -d "$seeds" ] && cp "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "fuzz: $name for ${secs}s"
  status=0
  # shellcheck disable=SC2046
  "$t" -max_total_time="$secs" $(length_flags "$name") -print_final_stats=0 \
       -artifact_prefix="$findings/" "$corpus" 2>&1 | tail -n 3 || status=$?
  rm -rf "$corpus"
  if [ "$(ls -A "$findings" | wc -l)" -gt "$before" ]; then
    echo "fuzz: $name: new findings kept in fuzz/findings/$name/"
    found=1
  fi
  rmdir "$findings" 2>/dev/null || true
  [ "$status" -eq 0 ] || found=1
done
exit "$found"
