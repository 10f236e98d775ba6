#!/usr/bin/env bash
# Sets up, builds and runs every test: the tests of the normal build, the same
# under ASan+UBSan, each fuzz target briefly, (where clang is installed) the
# plug-in's sources parsed as MSVC sees them, and (where Wine is installed) the
# Windows build under Wine. This is what CI runs.
# Usage: scripts/test.sh [--quick | --sanitize] [--jobs N]
#   --quick      only the normal build's tests (build/)
#   --sanitize   only the tests under ASan+UBSan (build-asan/)
#   --jobs N     N compilers and N test programs at once (default
#                $CMAKE_BUILD_PARALLEL_LEVEL, else one a core)
# Each part gets a header and a line of results; what builds and tests print
# goes to log files in build/test-logs/ that the results name. A table of every
# part ends the run; the exit status is 1 when any part failed.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/jobs.sh"
usage="usage: scripts/test.sh [--quick | --sanitize] [--jobs N]"
which=all
while [ $# -gt 0 ]; do
  jobs_option "$@"
  if [ "$jobs_used" -gt 0 ]; then shift "$jobs_used"; continue; fi
  case "$1" in
    --quick) which=quick ;;
    --sanitize) which=sanitize ;;
    -h|--help) sed -n '6,13s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done
"$top/scripts/setup.sh"
logs="$top/build/test-logs"
mkdir -p "$logs"

rows=()        # part|passed|failed|skipped|seconds|note
any_failed=0
parts_total=0
part_number=0
header() {  # title
  part_number=$((part_number + 1))
  echo
  echo "== [$part_number/$parts_total] $1"
}
row() {  # part passed failed skipped seconds note
  rows+=("$1|$2|$3|$4|$5|$6")
  [ "$3" = 0 ] || [ "$3" = - ] || any_failed=1
  if [ "$2" = - ]; then echo "   $6"; else echo "   $2 passed, $3 failed, $4 skipped in $5 s${6:+ — $6}"; fi
}
# build_part NAME BUILD_FLAGS...: builds, its output in $logs/NAME-build.log; false when it failed.
build_part() {
  local name=$1; shift
  echo "   building ($jobs at once; log: ${logs#"$top"/}/$name-build.log)"
  if ! "$top/scripts/build.sh" "$@" >"$logs/$name-build.log" 2>&1; then
    tail -n 20 "$logs/$name-build.log" | sed 's/^/   | /'
    return 1
  fi
}
# ctest_part NAME TITLE DIR BUILD_FLAGS...
ctest_part() {
  local name=$1 title=$2 dir=$3; shift 3
  local start=$SECONDS log="$logs/$name.log"
  header "$title"
  if ! build_part "$name" "$@"; then
    row "$title" 0 1 0 $((SECONDS - start)) "the build failed: ${logs#"$top"/}/$name-build.log"
    return
  fi
  echo "   running the tests (log: ${log#"$top"/})"
  local status=0
  (cd "$top/$dir" && ctest --output-on-failure -j"$jobs") >"$log" 2>&1 || status=$?
  local total failed skipped
  total=$(sed -n 's/^[0-9]*% tests passed, [0-9]* tests\{0,1\} failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
  failed=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of [0-9]*$/\1/p' "$log" | tail -n 1)
  skipped=$(grep -c '(Skipped)$' "$log" || true)
  if [ -z "$total" ]; then
    tail -n 20 "$log" | sed 's/^/   | /'
    row "$title" 0 1 0 $((SECONDS - start)) "ctest did not finish: ${log#"$top"/}"
    return
  fi
  [ "$status" -eq 0 ] || [ "$failed" -gt 0 ] || failed=1
  if [ "$failed" -gt 0 ]; then
    sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$log" | sed 's/^/   | /'
  fi
  row "$title" $((total - failed - skipped)) "$failed" "$skipped" $((SECONDS - start)) "log: ${log#"$top"/}"
}
msvc_part() {
  local title="Plug-in sources parsed as MSVC sees them" start=$SECONDS log="$logs/msvc-parse.log"
  header "$title"
  if ! command -v clang++ >/dev/null; then
    echo "   skipped: clang++ is not installed (scripts/setup.sh installs it)"
    row "$title" - - - 0 "skipped: no clang++"
    return
  fi
  echo "   parsing (log: ${log#"$top"/})"
  local status=0
  python3 "$top/scripts/msvc-parse.py" "$top/build" >"$log" 2>&1 || status=$?
  sed -n 's/^msvc-parse: /   /p' "$log"
  if [ "$status" -eq 0 ]; then
    row "$title" 1 0 0 $((SECONDS - start)) "log: ${log#"$top"/}"
  else
    grep -m 20 'error:' "$log" | sed 's/^/   | /'
    row "$title" 0 1 0 $((SECONDS - start)) "log: ${log#"$top"/}"
  fi
}
fuzz_part() {
  local title="Fuzz targets, 5 s each (build-fuzz/)" start=$SECONDS log="$logs/fuzz.log"
  header "$title"
  echo "   building and fuzzing (log: ${log#"$top"/})"
  local status=0
  "$top/scripts/fuzz.sh" 5 >"$log" 2>&1 || status=$?
  local ran found
  ran=$(grep -c '^fuzz: .* for 5s$' "$log" || true)
  found=$(grep -c '^fuzz: .*: new findings' "$log" || true)
  [ "$status" -eq 0 ] || [ "$found" -gt 0 ] || found=1
  [ "$found" -eq 0 ] || grep '^fuzz: .*: new findings' "$log" | sed 's/^/   | /'
  [ "$ran" -gt 0 ] || { tail -n 20 "$log" | sed 's/^/   | /'; }
  row "$title" $((ran > found ? ran - found : 0)) "$found" 0 $((SECONDS - start)) "log: ${log#"$top"/}"
}
windows_part() {
  local title="Windows build under Wine (build-win/)" start=$SECONDS log="$logs/windows.log"
  header "$title"
  if [ ! -x /usr/lib/wine/wine64 ] || ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "   skipped: Wine (/usr/lib/wine/wine64) or mingw-w64 is not installed (scripts/setup.sh installs both)"
    row "$title" - - - 0 "skipped: no Wine or mingw-w64"
    return
  fi
  echo "   building the libraries, the tree, running under Wine (log: ${log#"$top"/})"
  local status=0
  "$top/scripts/test-windows.sh" >"$log" 2>&1 || status=$?
  local passed failed
  passed=$(sed -n 's/^wine: \([0-9]*\) passed, [0-9]* failed$/\1/p' "$log" | tail -n 1)
  failed=$(sed -n 's/^wine: [0-9]* passed, \([0-9]*\) failed$/\1/p' "$log" | tail -n 1)
  if [ -z "$passed" ]; then
    tail -n 20 "$log" | sed 's/^/   | /'
    row "$title" 0 1 0 $((SECONDS - start)) "it did not finish: ${log#"$top"/}"
    return
  fi
  [ "$status" -eq 0 ] || [ "$failed" -gt 0 ] || failed=1
  [ "$failed" -eq 0 ] || grep '^FAILED' "$log" | sed 's/^/   | /'
  row "$title" "$passed" "$failed" 0 $((SECONDS - start)) "log: ${log#"$top"/}"
}

case "$which" in
  quick) parts_total=1; ctest_part linux "Linux build's tests (build/)" build ;;
  sanitize) parts_total=1; ctest_part sanitize "Tests under ASan+UBSan (build-asan/)" build-asan --sanitize ;;
  all)
    parts_total=5
    ctest_part linux "Linux build's tests (build/)" build
    msvc_part
    ctest_part sanitize "Tests under ASan+UBSan (build-asan/)" build-asan --sanitize
    fuzz_part
    windows_part
    ;;
esac

echo
printf '%-40s %7s %7s %8s %7s  %s\n' part passed failed skipped time ""
for r in "${rows[@]}"; do
  IFS='|' read -r part passed failed skipped seconds note <<<"$r"
  printf '%-40s %7s %7s %8s %6ss  %s\n' "$part" "$passed" "$failed" "$skipped" "$seconds" "$note"
done
exit "$any_failed"
