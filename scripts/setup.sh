#!/usr/bin/env bash
# Installs the Debian packages (Debian 12 "bookworm") the project needs.
# Idempotent: prints nothing and touches nothing when all packages are present.
# Usage: scripts/setup.sh [--demo]
#   --demo   only what building and running the demo needs (scripts/packages.d/*.txt):
#            on a bare system about 230 MB to download, 0.9 GB on disk
#   (none)   that and what the tests add (scripts/packages.d/tests/*.txt): GoogleTest,
#            Google Benchmark, clang, clang-format, valgrind, Blender, mingw-w64 and
#            Wine; about 440 MB more to download, 2.2 GB more on disk
# Before installing, it names the packages and apt's own figure of the download.
set -euo pipefail
usage="usage: scripts/setup.sh [--demo]"
lists=(build tests)
case "${1:-}" in
  --demo) lists=(build) ;;
  "") ;;
  -h|--help) sed -n '2,10s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
[ $# -le 1 ] || { echo "$usage" >&2; exit 2; }

packages=(cmake ninja-build g++ pkg-config python3)
# Folders add their own needs, one package per line.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for list in "${lists[@]}"; do
  folder="$here/packages.d"
  [ "$list" = tests ] && folder="$here/packages.d/tests"
  for f in "$folder"/*.txt; do
    [ -f "$f" ] || continue
    while read -r p; do
      [ -n "$p" ] && [ "${p#\#}" = "$p" ] && packages+=("$p")
    done <"$f"
  done
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    case " ${missing[*]} " in *" $p "*) ;; *) missing+=("$p") ;; esac
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
what="for the demo"; [ ${#lists[@]} -gt 1 ] && what="for the build and the tests"
echo "setup: installing $what: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null || { echo "setup: apt-get update failed — is the package mirror reachable?" >&2; exit 1; }
# apt's own figure, before it starts (it says it and stops at --assume-no).
$sudo apt-get install --assume-no --no-install-recommends "${missing[@]}" 2>/dev/null |
  sed -n 's/^\(Need to get .*\)/setup: \1/p; s/^\(After this operation, .*\)/setup: \1/p' || true
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
