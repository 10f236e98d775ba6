#!/usr/bin/env bash
# Builds the third-party libraries of the Windows build with mingw-w64 from
# Debian's own source packages, the same versions the Linux build links, into
# a prefix outside the clone that later builds reuse. Prints the prefix.
#
#   scripts/windows-deps.sh            build when missing, print the prefix
#   scripts/windows-deps.sh --jobs N   with at most N compilers at once (default
#                                      $CMAKE_BUILD_PARALLEL_LEVEL, else one a core)
#   VERIMAST_WIN_DEPS=/some/dir ...    where prefixes are kept
#
# The sources come through apt with a private source list and private index
# folders (apt's -o options): the machine's own apt configuration is read, to
# learn its Debian mirror and suites, and never changed.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/jobs.sh"
script_options "usage: scripts/windows-deps.sh [--jobs N]" "$@"
no_words "usage: scripts/windows-deps.sh [--jobs N]"
triple=x86_64-w64-mingw32
cc=$triple-gcc-posix
cxx=$triple-g++-posix
# Bump when the way the prefix is built changes: a new key, a new prefix.
recipe=3

# name of the source package and the Linux package whose version it follows
sources=("tinyxml libtinyxml-dev" "imgui libimgui-dev" "minizip libminizip-dev"
         "libpng1.6 libpng-dev" "libdeflate libdeflate-dev" "assimp libassimp-dev")

wanted_version() {  # the source version of the Linux package, else the archive's
  local v
  v=$(dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true)
  [ -n "$v" ] || v=$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p' | sed 's/+b[0-9]*$//')
  echo "$v"
}

declare -A version
key_text="recipe $recipe; $($cxx -dumpfullversion 2>/dev/null || echo none)"
for s in "${sources[@]}"; do
  set -- $s
  version[$1]=$(wanted_version "$2")
  [ -n "${version[$1]}" ] || { echo "windows-deps: no version known for $2 (apt-get update?)" >&2; exit 1; }
  key_text+="; $1 ${version[$1]}"
done
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)
root=${VERIMAST_WIN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/verimast-win}
prefix=$root/$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

echo "windows-deps: building into $prefix ($key_text)" >&2
start=$SECONDS
mkdir -p "$root"
work=$(mktemp -d "$root/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/prefix
mkdir -p "$stage"/{include,lib/pkgconfig,share}

# --- a private apt: deb-src lines for the suites the machine already uses ----
apt_dir=$work/apt
mkdir -p "$apt_dir"/{lists/partial,cache/archives/partial,parts}
python3 - "$apt_dir/sources.list" <<'EOF'
import glob, re, sys
codename = ""
for line in open("/etc/os-release"):
    if line.startswith("VERSION_CODENAME="):
        codename = line.split("=", 1)[1].strip().strip('"')
entries = []  # (uris, suites, components, signed_by)
def one_line(path):
    for line in open(path):
        line = line.split("#", 1)[0].strip()
        m = re.match(r"deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s+(.*)", line)
        if m:
            opts = m.group(1) or ""
            sb = re.search(r"signed-by=(\S+?)\s*[\]\s]", opts + " ")
            entries.append(([m.group(2)], [m.group(3)], m.group(4).split(), sb.group(1) if sb else ""))
def deb822(path):
    for stanza in re.split(r"\n\s*\n", open(path).read()):
        fields = {}
        for line in stanza.splitlines():
            if line.startswith("#") or ":" not in line or line[0].isspace():
                continue
            k, v = line.split(":", 1)
            fields[k.strip().lower()] = v.strip()
        if "deb" not in fields.get("types", "").split() or fields.get("enabled", "yes") == "no":
            continue
        entries.append((fields.get("uris", "").split(), fields.get("suites", "").split(),
                        fields.get("components", "").split(), fields.get("signed-by", "")))
for p in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try: one_line(p)
    except OSError: pass
for p in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    deb822(p)
out = []
for uris, suites, comps, sb in entries:
    for u in uris:
        for s in suites:
            # Only the distribution's own suites: other vendors' lists carry no Debian sources.
            if codename and (s == codename or s.startswith(codename + "-") or s.startswith(codename + "/")):
                opt = "[signed-by=%s] " % sb if sb and not sb.startswith("-") and "\n" not in sb else ""
                out.append("deb-src %s%s %s %s" % (opt, u, s, " ".join(comps)))
if not out:
    sys.exit("windows-deps: no Debian suite for '%s' in the machine's apt sources" % codename)
open(sys.argv[1], "w").write("\n".join(out) + "\n")
EOF
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o Debug::NoLocking=1)
[ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" -qq update >&2
src=$work/src
mkdir -p "$src"
declare -A dir
built=""
for s in "${sources[@]}"; do
  set -- $s
  mkdir -p "$src/$1"
  # A pinned version the archive no longer serves (a point release replaced
  # it, or the index names a file the pool lacks): the others it knows, newest first.
  tried=""
  for v in "${version[$1]}" $(apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' |
                              sort -urV); do
    case " $tried " in *" $v "*) continue ;; esac
    tried+=" $v"
    rm -rf "${src:?}/$1"; mkdir -p "$src/$1"
    if (cd "$src/$1" && apt-get "${apt_opts[@]}" -qq source "$1=$v" >/dev/null 2>&1); then break; fi
    echo "windows-deps: $1 $v is not served; trying the next" >&2
  done
  [ -n "$(find "$src/$1" -mindepth 1 -maxdepth 1 -type d)" ] ||
    { echo "windows-deps: no version of $1 could be fetched (tried$tried)" >&2; exit 1; }
  dir[$1]=$(find "$src/$1" -mindepth 1 -maxdepth 1 -type d | head -1)
  built+="$1 $(dpkg-parsechangelog -l "${dir[$1]}/debian/changelog" -S Version)"$'\n'
done

# Some of Assimp's files need well over a gigabyte to compile: no more
# compilers at once than the free memory holds at two gigabytes each (and
# no more than --jobs).
mem_jobs=$(awk '/^MemAvailable:/ {print int($2 / 2097152)}' /proc/meminfo)
[ "${mem_jobs:-1}" -lt "$jobs" ] && jobs=$mem_jobs
[ "$jobs" -ge 1 ] || jobs=1
# The libraries find each other (Assimp finds minizip) here, never the Linux ones.
export PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig PKG_CONFIG_PATH=
cmake_cross=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64
             -DCMAKE_C_COMPILER=$cc -DCMAKE_CXX_COMPILER=$cxx -DCMAKE_RC_COMPILER=$triple-windres
             "-DCMAKE_FIND_ROOT_PATH=/usr/$triple;$stage" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
             -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
             -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY "-DCMAKE_INSTALL_PREFIX=$stage" -DBUILD_SHARED_LIBS=OFF
             -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
zlib_a=/usr/$triple/lib/libz.a
[ -f "$zlib_a" ] || { echo "windows-deps: $zlib_a missing: install libz-mingw-w64-dev" >&2; exit 1; }

pc() {  # name version cflags libs [requires]
  printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: %s\nDescription: %s for Windows\nVersion: %s\nRequires: %s\nLibs: %s\nCflags: %s\n' \
    "$stage" "$1" "$1" "$2" "${5:-}" "$4" "$3" >"$stage/lib/pkgconfig/$1.pc"
}
objects_to_lib() {  # lib compiler flags... -- sources...
  local lib=$1 compiler=$2; shift 2
  local flags=() files=() o=$work/obj-$(basename "$lib")
  while [ "$1" != "--" ]; do flags+=("$1"); shift; done; shift
  files=("$@"); mkdir -p "$o"
  printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} sh -c \
    'f="$1"; shift; n=$(printf %s "${f#'"$work/src/"'}" | tr / _); exec "$@" -w -c "$f" -o "'"$o"'/$n.o"' \
    _ {} "$compiler" -O2 "${flags[@]}"
  $triple-ar rcs "$lib" "$o"/*.o
}

# Header-only libraries: the Linux -dev packages' headers.
cp -r /usr/include/eigen3 /usr/include/utf8cpp /usr/include/stb "$stage/include/"
mkdir -p "$stage/share/eigen3" && cp -r /usr/share/eigen3/cmake "$stage/share/eigen3/"
pc stb 0 "-I\${includedir}/stb" ""
pc eigen3 3 "-I\${includedir}/eigen3" ""

# TinyXML: four files; Debian's patches make the STL interface the only one.
d=${dir[tinyxml]}
objects_to_lib "$stage/lib/libtinyxml.a" "$cxx" -DTIXML_USE_STL -- \
  "$d/tinyxml.cpp" "$d/tinystr.cpp" "$d/tinyxmlerror.cpp" "$d/tinyxmlparser.cpp"
cp "$d/tinyxml.h" "$d/tinystr.h" "$stage/include/"
pc tinyxml 2.6.2 "-I\${includedir}" "-L\${libdir} -ltinyxml"

# Dear ImGui: the core files (Debian's +ds sources take stb from libstb-dev).
d=${dir[imgui]}
mkdir -p "$stage/include/imgui"
objects_to_lib "$stage/lib/libimgui.a" "$cxx" -I"$d" -I"$stage/include/stb" -- \
  "$d/imgui.cpp" "$d/imgui_draw.cpp" "$d/imgui_tables.cpp" "$d/imgui_widgets.cpp" "$d/imgui_demo.cpp"
cp "$d"/*.h "$stage/include/imgui/"
pc imgui 1.86 "-I\${includedir}/imgui" "-L\${libdir} -limgui" stb

# minizip: zlib's contrib, with the Windows file layer.
d=${dir[minizip]}
mz=$(dirname "$(find "$d" -name unzip.c -not -path '*/.pc/*' | head -1)")
mkdir -p "$stage/include/minizip"
objects_to_lib "$stage/lib/libminizip.a" "$cc" -I"$mz" -- "$mz/ioapi.c" "$mz/unzip.c" "$mz/zip.c" "$mz/iowin32.c" "$mz/mztools.c"
cp "$mz"/{ioapi,unzip,zip,iowin32,mztools}.h "$stage/include/minizip/"
pc minizip 1.1 "-I\${includedir}/minizip -I\${includedir}" "-L\${libdir} -lminizip $zlib_a"

# libpng.
cmake -S "${dir[libpng1.6]}" -B "$work/b-png" "${cmake_cross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$zlib_a" -DZLIB_INCLUDE_DIR=/usr/$triple/include >"$work/png.log" 2>&1 \
  || { tail -30 "$work/png.log" >&2; exit 1; }
cmake --build "$work/b-png" -j "$jobs" >>"$work/png.log" 2>&1 || { tail -30 "$work/png.log" >&2; exit 1; }
cmake --install "$work/b-png" >/dev/null

# libdeflate: its library sources, the CPU-feature files of every architecture
# (each compiles to nothing off its own).
d=${dir[libdeflate]}
mapfile -t deflate_sources < <(find "$d/lib" -name '*.c' -not -path '*/.pc/*')
objects_to_lib "$stage/lib/libdeflate.a" "$cc" -I"$d" -- "${deflate_sources[@]}"
cp "$d/libdeflate.h" "$stage/include/"
pc libdeflate "${version[libdeflate]%%-*}" "-I\${includedir}" "-L\${libdir} -ldeflate"

# Assimp: static, importers only. Debian's draco patch moves the glTF importer
# onto a system draco that has no Windows build here: reverse it.
d=${dir[assimp]}
for p in $(tac "$d/debian/patches/series" | grep -i draco || true); do
  patch -d "$d" -R -p1 -s <"$d/debian/patches/$p" || { echo "windows-deps: cannot reverse $p" >&2; exit 1; }
done
cmake -S "$d" -B "$work/b-assimp" "${cmake_cross[@]}" -DASSIMP_NO_EXPORT=ON -DASSIMP_BUILD_TESTS=OFF \
  -DASSIMP_BUILD_ASSIMP_TOOLS=OFF -DASSIMP_BUILD_SAMPLES=OFF -DASSIMP_BUILD_ZLIB=OFF -DASSIMP_WARNINGS_AS_ERRORS=OFF \
  -DASSIMP_INSTALL_PDB=OFF -DASSIMP_BUILD_DRACO=OFF -DZLIB_LIBRARY="$zlib_a" -DZLIB_INCLUDE_DIR=/usr/$triple/include \
  -DCMAKE_CXX_FLAGS="-I$stage/include -I$stage/include/utf8cpp -I$stage/include/stb -Wa,-mbig-obj" \
  -DCMAKE_C_FLAGS="-I$stage/include" >"$work/assimp-configure.log" 2>&1 \
  || { tail -30 "$work/assimp-configure.log" >&2; exit 1; }
cmake --build "$work/b-assimp" -j "$jobs" >"$work/assimp-build.log" 2>&1 \
  || { grep -m20 -B2 -A6 'error' "$work/assimp-build.log" >&2; exit 1; }
cmake --install "$work/b-assimp" >/dev/null

printf '%s' "$built" >"$stage/VERSIONS"
# The .pc files and CMake configs name the final place.
grep -rlI "$stage" "$stage" 2>/dev/null | xargs -r -d '\n' sed -i "s|$stage|$prefix|g"
touch "$stage/.complete"
# Another build of the same key that finished first wins; its users keep it.
if [ ! -f "$prefix/.complete" ]; then
  rm -rf "$prefix"
  mv "$stage" "$prefix"
fi
echo "windows-deps: done in $((SECONDS - start)) s ($jobs compilers at once)" >&2
echo "$prefix"
