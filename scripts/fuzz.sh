#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a few seconds. Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
usage="usage: scripts/fuzz.sh [SECONDS]   build the fuzz targets with clang (build-fuzz/) and run each
       for SECONDS (a whole number, default 5); exit status 2 for bad usage"
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
esac
secs=${1:-5}
if [ $# -gt 1 ] || ! [[ "$secs" =~ ^[0-9]+$ ]] || [ "$secs" -eq 0 ]; then
  echo "fuzz.sh: '$*' is not a number of seconds" >&2
  echo "$usage" >&2
  exit 2
fi
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" --fuzz
for t in "$top"/build-fuzz/bin/fuzz_*; do
  name=$(basename "$t")
  corpus=$(mktemp -d)
  seeds="$top/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "fuzz: $name for ${secs}s"
  "$t" -max_total_time="$secs" -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
done
