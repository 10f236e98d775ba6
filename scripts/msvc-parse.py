#!/usr/bin/env python3
"""Parses the plug-in's sources (and the stand-in SDK's) as MSVC would see
them: clang with --target=x86_64-pc-windows-msvc -fms-compatibility, _MSC_VER
defined and __GNUC__ not, the Windows branch of every platform file, and GNU
attributes, builtins and POSIX-only names poisoned once the system headers are
in. Usage: scripts/msvc-parse.py [BUILD]   (BUILD: a Linux build tree, for its
compile_commands.json; build/ by default)

There is no Windows SDK, UCRT or MSVC library here: the system headers are
mingw-w64's and libstdc++'s, read first in a prelude in their own GNU mode, and
only then the MSVC-mode macros are set for our code. POSIX headers the Windows
SDK lacks, and <GL/gl.h> without <windows.h> before it, stop the parse.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

JOBS = int(os.environ.get("VERIMAST_JOBS", "3"))
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MINGW = "/usr/x86_64-w64-mingw32/include"
GCC = "/usr/lib/gcc/x86_64-w64-mingw32"
# Folders whose sources make the plug-in library, and the stand-in SDK's.
PLUGIN = ["plugin", "overlay", "panel", "importer", "device", "crane", "hudqueue", "desktop", "datalink/src"]
SDK = ["sdk/src", "sdk/src/platform"]
# Build-time programs of those folders, never part of the library.
NOT_SHIPPED = {"crane/generate_crane_models.cpp"}
# Headers the Windows SDK and the UCRT do not have.
POSIX_ONLY = ["unistd.h", "dirent.h", "termios.h", "pthread.h", "dlfcn.h", "poll.h", "strings.h", "sys/time.h",
              "sys/socket.h", "sys/ioctl.h", "sys/mman.h", "sys/select.h", "sys/wait.h", "sys/resource.h",
              "sys/file.h", "netinet/in.h", "arpa/inet.h", "netdb.h", "GL/glext.h", "GL/glx.h", "libgen.h"]
# Names MSVC does not know: GNU spellings, builtins, and the POSIX file-type macros the UCRT lacks.
POISON = ["__attribute__", "__attribute", "__builtin_expect", "__builtin_add_overflow", "__builtin_sub_overflow",
          "__builtin_mul_overflow", "__builtin_ctz", "__builtin_ctzl", "__builtin_ctzll", "__builtin_clz",
          "__builtin_clzl", "__builtin_clzll", "__builtin_popcount", "__builtin_popcountll", "__builtin_bswap16",
          "__builtin_bswap32", "__builtin_bswap64", "__builtin_unreachable", "__builtin_trap", "__builtin_cpu_init",
          "__builtin_cpu_supports", "__builtin_prefetch", "__builtin_assume_aligned", "__typeof__", "__extension__",
          "__PRETTY_FUNCTION__", "S_ISREG", "S_ISDIR", "S_ISLNK", "S_ISFIFO", "S_ISCHR", "isatty", "fileno", "getpid",
          "strcasecmp", "strncasecmp", "O_CLOEXEC", "O_NOFOLLOW"]


def clang_macros(target):
    out = subprocess.run(["clang++", "--target=" + target, "-fms-compatibility", "-std=c++17", "-x", "c++", "-dM",
                          "-E", "/dev/null"] if "msvc" in target else
                         ["clang++", "--target=" + target, "-std=c++17", "-x", "c++", "-dM", "-E", "/dev/null"],
                         capture_output=True, text=True, check=True).stdout
    macros = {}
    for line in out.splitlines():
        m = re.match(r"#define ([A-Za-z_0-9]+)(\([^)]*\))?(?: (.*))?$", line)
        if m:  # name: (parameters, body)
            macros[m.group(1)] = (m.group(2) or "", m.group(3) or "")
    return macros


def system_dirs():
    versions = sorted((v for v in os.listdir(GCC) if v.endswith("-posix")), reverse=True) if os.path.isdir(GCC) else []
    if not versions or not os.path.isdir(MINGW):
        return None
    g = os.path.join(GCC, versions[0])
    resource = subprocess.run(["clang", "-print-resource-dir"], capture_output=True, text=True).stdout.strip()
    return [os.path.join(g, "include/c++"), os.path.join(g, "include/c++/x86_64-w64-mingw32"),
            os.path.join(g, "include/c++/backward"), os.path.join(resource, "include"), MINGW]


def sources():
    files = []
    for folder in PLUGIN + SDK:
        d = os.path.join(TOP, folder)
        for name in sorted(os.listdir(d)):
            rel = os.path.join(folder, name)
            if name.endswith(".cpp") and not name.endswith("_posix.cpp") and rel not in NOT_SHIPPED:
                files.append(rel)
    return files


def project_flags(build):
    """-I and -D flags per folder, from the Linux build's compile commands."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    per_folder = {}
    for c in commands:
        rel = os.path.relpath(c["file"], TOP)
        if rel.startswith("tests") or rel.startswith(".."):
            continue
        args = c.get("arguments") or c["command"].split()
        keep, i = [], 0
        while i < len(args):
            a = args[i]
            if a in ("-I", "-isystem") and i + 1 < len(args):
                keep += [a, args[i + 1]]
                i += 2
                continue
            if a.startswith("-I") or (a.startswith("-D") and not a.startswith("-DGTEST")):
                keep.append(a.replace('\\"', '"'))
            i += 1
        per_folder.setdefault(os.path.dirname(rel), keep)
        per_folder[rel] = keep
    return per_folder


def write_support(work, gnu, msvc, sysdirs, includes):
    shadow = os.path.join(work, "shadow")
    for h in POSIX_ONLY:
        path = os.path.join(shadow, h)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write('#pragma clang system_header\n#ifdef VERIMAST_MSVC_PARSE\n#error "<%s>: the Windows SDK and the UCRT have no such header"\n'
                    '#else\n#include_next <%s>\n#endif\n' % (h, h))
    os.makedirs(os.path.join(shadow, "GL"), exist_ok=True)
    with open(os.path.join(shadow, "GL", "gl.h"), "w") as f:
        f.write('#pragma clang system_header\n#if defined(VERIMAST_MSVC_PARSE) && !defined(VERIMAST_WINDOWS_H_SEEN)\n'
                '#error "<GL/gl.h> before <windows.h>: the Windows SDK\'s gl.h needs windows.h first"\n'
                '#endif\n#include_next <GL/gl.h>\n')
    # MSVC's intrinsics, which only the MSVC branches include: mingw-w64 declares
    # them with windows.h (in the prelude); clang's own intrin.h would clash with those.
    with open(os.path.join(shadow, "intrin.h"), "w") as f:
        f.write('#pragma clang system_header\n#ifndef VERIMAST_MSVC_PARSE\n#include_next <intrin.h>\n#endif\n')
    with open(os.path.join(shadow, "windows.h"), "w") as f:
        f.write('#pragma clang system_header\n#include_next <windows.h>\n#define VERIMAST_WINDOWS_H_SEEN 1\n')
    # TinyXML installs into /usr/include itself: a folder of its own headers only.
    third = os.path.join(work, "third")
    os.makedirs(third)
    for h in ("tinyxml.h", "tinystr.h"):
        if os.path.exists("/usr/include/" + h):
            os.symlink("/usr/include/" + h, os.path.join(third, h))
    only_msvc = sorted(set(msvc) - set(gnu))
    only_gnu = sorted(set(gnu) - set(msvc))
    lines = ["// The system headers in their own (GNU) mode, then MSVC's macros for our code."]
    lines += ["#undef %s" % m for m in only_msvc]
    lines += ["#define %s%s %s" % (m, gnu[m][0], gnu[m][1]) for m in only_gnu]
    lines += ["#include <%s>" % h for h in includes]
    lines += ["#undef VERIMAST_WINDOWS_H_SEEN"]
    lines += ["#undef %s" % m for m in only_gnu]
    lines += ["#define %s%s %s" % (m, msvc[m][0], msvc[m][1]) for m in only_msvc]
    lines += ["#undef %s" % m for m in POISON]
    lines += ["#pragma GCC poison %s" % m for m in POISON]
    lines += ["#define VERIMAST_MSVC_PARSE 1"]
    prelude = os.path.join(work, "prelude.h")
    with open(prelude, "w") as f:
        f.write("\n".join(lines) + "\n")
    return shadow, third, prelude


def system_includes(files, flags_of, base, sysdirs):
    """The headers from outside the tree that our files include, in the order first met."""
    def headers(rel):
        return rel, subprocess.run(base + ["--target=x86_64-w64-windows-gnu", "-H", "-E", "-o", os.devnull] +
                                   flags_of(rel) + [os.path.join(TOP, rel)], capture_output=True, text=True).stderr

    found = []
    with ThreadPoolExecutor(max_workers=JOBS) as pool:
        listed = list(pool.map(headers, files))
    for rel, out in listed:
        parent = [os.path.join(TOP, rel)]
        for line in out.splitlines():
            m = re.match(r"^(\.+) (\S.*)$", line)
            if not m:
                continue
            depth, path = len(m.group(1)), os.path.normpath(m.group(2))
            del parent[depth:]
            ours = parent[-1].startswith(TOP + os.sep) and "/shadow/" not in parent[-1]
            parent.append(path)
            if ours and not path.startswith(TOP + os.sep):
                name = include_name(path, sysdirs + flags_dirs(flags_of(rel)))
                if name and name not in found and name not in POSIX_ONLY and name != "windows.h":
                    found.append(name)
    return ["windows.h"] + found


def flags_dirs(flags):
    dirs, i = [], 0
    while i < len(flags):
        if flags[i] in ("-I", "-isystem") and i + 1 < len(flags):
            dirs.append(flags[i + 1])
            i += 1
        elif flags[i].startswith("-I"):
            dirs.append(flags[i][2:])
        i += 1
    return dirs


def include_name(path, dirs):
    for d in sorted(dirs, key=len, reverse=True):
        d = os.path.normpath(d)
        if path.startswith(d + os.sep):
            return os.path.relpath(path, d)
    return None


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, "build"))
    if not shutil.which("clang++"):
        print("msvc-parse: clang++ is not installed; nothing checked")
        return 0
    sysdirs = system_dirs()
    if not sysdirs:
        print("msvc-parse: the mingw-w64 headers are not installed (scripts/setup.sh); nothing checked")
        return 0
    per_folder = project_flags(build)
    files = sources()
    work = tempfile.mkdtemp(prefix="msvc-parse.")
    try:
        third = os.path.join(work, "third")

        # Third-party folders for every file: the prelude includes all their headers.
        outside = []
        for flags in per_folder.values():
            outside += [d for d in flags_dirs(flags) if not d.startswith(TOP + os.sep) and d not in outside]
        extra = [a for d in outside + [third] for a in ("-isystem", d)]

        def flags_of(rel):
            if rel in per_folder:
                return per_folder[rel] + extra
            folder = os.path.dirname(rel)
            while folder not in per_folder and folder:
                folder = os.path.dirname(folder)
            return per_folder.get(folder, []) + extra

        gnu = clang_macros("x86_64-w64-windows-gnu")
        msvc = clang_macros("x86_64-pc-windows-msvc")
        # Feature macros every Windows build of the tree sets (the CMake build's).
        common = ["-D_WIN32_WINNT=0x0601", "-DWINVER=0x0601", "-DWIN32_LEAN_AND_MEAN", "-DNOMINMAX",
                  "-DVERIMAST_BUILDING_DLL", "-DFBSDK_BUILDING"]
        base = ["clang++", "-std=c++17", "-nostdinc"] + common
        for d in sysdirs:
            base += ["-isystem", d]
        os.makedirs(third)
        for h in ("tinyxml.h", "tinystr.h"):
            if os.path.exists("/usr/include/" + h):
                os.symlink("/usr/include/" + h, os.path.join(third, h))
        includes = system_includes(files, flags_of, base, sysdirs)
        shutil.rmtree(third)
        shadow, third, prelude = write_support(work, gnu, msvc, sysdirs, includes)
        check = ["clang++", "--target=x86_64-pc-windows-msvc", "-fms-compatibility", "-fms-extensions",
                 "-fno-delayed-template-parsing", "-std=c++17", "-fsyntax-only", "-nostdinc", "-isystem", shadow,
                 "-Wno-builtin-macro-redefined", "-Wno-macro-redefined", "-Werror=gnu", "-Wno-gnu-zero-variadic-macro-arguments"]
        check += common
        for d in sysdirs:
            check += ["-isystem", d]
        check += ["-include", prelude]

        def parse(rel):
            r = subprocess.run(check + flags_of(rel) + [os.path.join(TOP, rel)], capture_output=True, text=True)
            return rel, r.returncode, r.stderr

        failed = []
        with ThreadPoolExecutor(max_workers=JOBS) as pool:
            for rel, rc, err in pool.map(parse, files):
                if rc != 0:
                    failed.append(rel)
                    print("== %s\n%s" % (rel, err.rstrip()))
        plugin_files = [f for f in files if not f.startswith("sdk/")]
        print("msvc-parse: %d of %d files parse as MSVC sees them (%d of the plug-in and the data link, %d of the "
              "stand-in SDK)" % (len(files) - len(failed), len(files), len(plugin_files),
                                 len(files) - len(plugin_files)))
        print("msvc-parse: this proves no GNU attribute, builtin, POSIX-only header or name, and no GCC-only "
              "branch is left in what MSVC would compile; it proves no cl.exe build: MSVC's own parser, its "
              "STL, the Windows SDK's and the UCRT's headers, and the real host SDK were not here")
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
