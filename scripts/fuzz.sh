#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a few seconds. Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
usage="usage: scripts/fuzz.sh [SECONDS] [--jobs N]   build the fuzz targets with clang (build-fuzz/,
       N compilers at once) and run each for SECONDS (a whole number, default 5); what a target
       finds (crashes, leaks, timeouts, undefined behaviour) is kept in fuzz/findings/NAME/, which the ordinary tests
       replay; exit status 2 for bad usage
       scripts/fuzz.sh --lengths   print each target's input length options, building nothing"
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/jobs.sh"
script_options "$usage" "$@"
lengths_only=0
if [ "${words[0]:-}" = --lengths ] && [ ${#words[@]} -eq 1 ]; then lengths_only=1; words=(1); fi
secs=${words[0]:-5}
if [ ${#words[@]} -gt 1 ] || ! [[ "$secs" =~ ^[0-9]+$ ]] || [ "$secs" -eq 0 ]; then
  echo "fuzz.sh: '${words[*]}' is not a number of seconds" >&2
  echo "$usage" >&2
  exit 2
fi

# The longest input a target is given: twice its longest seed or kept
# finding, a power of two and at least 4096, so that no seed is cut short
# (the scene reader's seeds are 8 and 32 KiB). The presets and settings
# readers need large inputs to reach their faults, which nest and repeat,
# from the start.
length_flags() {
  local largest len=4096
  largest=$(find "$top/fuzz/corpus/$1" "$top/fuzz/findings/$1" -type f -printf '%s\n' 2>/dev/null | sort -n | tail -n 1)
  while [ "$len" -lt "$(( ${largest:-0} * 2 ))" ]; do len=$((len * 2)); done
  case "$1" in
    presets|settings) [ "$len" -ge 131072 ] || len=131072; echo "-max_len=$len -len_control=0" ;;
    *) echo "-max_len=$len" ;;
  esac
}

if [ "$lengths_only" = 1 ]; then
  for seeds in "$top"/fuzz/corpus/*/; do
    name=$(basename "$seeds")
    echo "$name $(length_flags "$name")"
  done
  exit 0
fi
"$top/scripts/setup.sh"
"$top/scripts/build.sh" --fuzz

# The targets that read and write files (the settings, a device's settings)
# spend most of each run in the file system: in memory where the machine
# has a memory-backed folder, they run several times as many inputs.
scratch=$(mktemp -d "$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/verimast-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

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
  TMPDIR="$scratch" "$t" -max_total_time="$secs" $(length_flags "$name") -print_final_stats=0 \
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
