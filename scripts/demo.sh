#!/usr/bin/env bash
# Sets up, builds and runs the demo: a simulated crane's byte stream, with a
# garbage byte and a corrupted packet now and then, framed and decoded.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" >/dev/null
bin="$top/build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/verimast" synth "$work/crane.bin" --count 250 --garbage-every 40 --bad-checksum-every 90
echo "== 10 s of a simulated crane at 25 packets/s, as the link decodes it (every 25th sample):"
"$bin/verimast" decode "$work/crane.bin" --convert | awk 'NR % 25 == 1 || /^bytes/'
