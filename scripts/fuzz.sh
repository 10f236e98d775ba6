#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a few seconds. Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
secs=${1:-5}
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
