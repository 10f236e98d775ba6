#!/bin/bash
# Runs clang-tidy with the tree's .clang-tidy over the product's sources (the
# shipped folders), as the normal build compiles them. Usage:
# scripts/clang-tidy.sh [BUILD-DIR] (build/ by default; scripts/build.sh first).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build}"
command -v run-clang-tidy >/dev/null || { echo "clang-tidy.sh: run-clang-tidy is not installed" >&2; exit 2; }
[ -f "$build/compile_commands.json" ] || { echo "clang-tidy.sh: no $build/compile_commands.json" >&2; exit 2; }
mapfile -t files < <(python3 - "$build/compile_commands.json" "$top" <<'PY'
import json, os, re, sys
top = os.path.realpath(sys.argv[2])
shipped = re.compile(r"^(datalink|device|importer|overlay|panel|plugin|crane|hudqueue|tools)/")
for f in sorted({e["file"] for e in json.load(open(sys.argv[1]))}):
    rel = os.path.relpath(os.path.realpath(f), top)
    if shipped.match(rel):
        print(os.path.join(top, rel))
PY
)
run-clang-tidy -p "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" -quiet "${files[@]}"
