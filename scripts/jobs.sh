# Sourced by the scripts: how many compilers (and test programs) run at once.
# `--jobs N` (or `-j N`) on a script's command line, else $CMAKE_BUILD_PARALLEL_LEVEL,
# else one a core. What is chosen is exported, so every build and ctest the
# script starts, and every script it calls, keeps to it.
jobs_check() {  # N: a whole number above 0, or the script stops with status 2
  [[ "$1" =~ ^[1-9][0-9]*$ ]] || { echo "${0##*/}: --jobs wants a whole number above 0, not '$1'" >&2; exit 2; }
}
jobs_set() {  # N
  jobs_check "$1"
  jobs=$1
  export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs
}
# jobs_option ARGS...: when ARGS start with a jobs option, takes it and sets
# `jobs_used` to the number of words it took (1 or 2); otherwise 0.
jobs_option() {
  jobs_used=0
  case "${1:-}" in
    -j|--jobs) [ $# -ge 2 ] || { echo "${0##*/}: $1 wants a number" >&2; exit 2; }
               jobs_set "$2"; jobs_used=2 ;;
    --jobs=*) jobs_set "${1#--jobs=}"; jobs_used=1 ;;
    -j?*) jobs_set "${1#-j}"; jobs_used=1 ;;
  esac
}
jobs_set "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# script_options USAGE ARGS...: takes the jobs options, prints USAGE and
# exits for -h or --help, and leaves every other word in `words`.
script_options() {
  local usage=$1; shift
  words=()
  while [ $# -gt 0 ]; do
    jobs_option "$@"
    if [ "$jobs_used" -gt 0 ]; then shift "$jobs_used"; continue; fi
    case "$1" in
      -h|--help) echo "$usage"; exit 0 ;;
    esac
    words+=("$1")
    shift
  done
}
# no_words USAGE: stops with status 2 when script_options left any word.
no_words() {
  [ ${#words[@]} -eq 0 ] && return
  echo "${0##*/}: unknown option ${words[0]}" >&2
  echo "$1" >&2
  exit 2
}
