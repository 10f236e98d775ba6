# Sourced by the test and demo scripts (bash, set -euo pipefail): a private
# work folder "$work", removed at exit with every background process still
# running (those in "pids" and the shell's own jobs); fail; free_port.
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}" $(jobs -p); do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# A UDP port that was free on loopback a moment ago.
free_port() { python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# The UDP port a `verimast monitor --udp 0` says it bound, from its error
# output FILE, waiting up to ten seconds; empty when it never said.
bound_port() {
  local port=""
  for _ in $(seq 200); do
    port=$(sed -n 's/^verimast monitor: listening on UDP port //p' "$1")
    [ -n "$port" ] && break
    sleep 0.05
  done
  echo "$port"
}
