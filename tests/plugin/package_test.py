#!/usr/bin/env python3
"""The package as a user meets it: scripts/package.py packs the build, the zip
holds what the host needs and nothing of the compiler's runtime, the library
is stripped with its symbols beside it, and the zip unpacked into a copy of
the host's folders (orhost and its SDK library only, no file of the plug-in)
gives a host that loads the plug-in and finds its presets, crane models,
title image and fonts.

usage: package_test.py BUILD ORHOST [--wine WINE]   (with --wine: the Windows
build, ORHOST is orhost.exe, WINEPREFIX in the environment)"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
FAILURES = []
# What a plug-in DLL may import: the system's libraries and the host's SDK. A
# compiler's runtime (libstdc++, libgcc, winpthread; MSVC's vcruntime and
# msvcp) must be linked in, as no host ships it.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "ws2_32.dll", "opengl32.dll",
               "msvcrt.dll", "advapi32.dll", "ole32.dll", "libfbsdk.dll", "fbsdk.dll"}


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        FAILURES.append(what)


def pe_imports(path):
    """The DLL names in a PE file's import table, read from the file's bytes."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("%s is no PE file" % path)
    sections, optional_size = struct.unpack_from("<HxxxxxxxxxxxxH", data, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        raise ValueError("%s is no 64-bit PE file" % path)
    import_rva = struct.unpack_from("<I", data, optional + 112 + 8)[0]  # data directory 1
    table = []
    for i in range(sections):
        s = optional + optional_size + 40 * i
        vsize, va, rsize, raw = struct.unpack_from("<IIII", data, s + 8)
        table.append((va, max(vsize, rsize), raw))

    def offset(rva):
        for va, size, raw in table:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("RVA 0x%x outside every section" % rva)

    names, at = [], offset(import_rva)
    while True:
        entry = struct.unpack_from("<IIIII", data, at)
        if entry == (0, 0, 0, 0, 0):
            return names
        start = offset(entry[3])
        names.append(data[start:data.index(b"\0", start)].decode("ascii"))
        at += 20


def sections(path, wine):
    objdump = "x86_64-w64-mingw32-objdump" if wine else "objdump"
    out = subprocess.run([objdump, "-h", path], capture_output=True, text=True, check=True).stdout
    return {line.split()[1] for line in out.splitlines() if line.split() and line.split()[0].isdigit()}


def host_path(path, wine):
    return "Z:" + path.replace("/", "\\") if wine else path


def run_host(orhost, plugins, config, script, wine, env):
    args = ([wine] if wine else []) + [orhost, "--plugins", host_path(plugins, wine), "--config",
                                       host_path(config, wine), "--quiet"]
    r = subprocess.run(args, input=script, capture_output=True, text=True, env=env, timeout=240,
                       encoding="utf-8", errors="replace")
    return r.returncode, r.stdout + r.stderr


def main():
    args = sys.argv[1:]
    wine = None
    if "--wine" in args:
        i = args.index("--wine")
        wine = args[i + 1]
        del args[i:i + 2]
    build, orhost = (os.path.abspath(a) for a in args[:2])
    env = dict(os.environ)
    env.pop("ORHOST_FONT", None)
    with tempfile.TemporaryDirectory(prefix="verimast package ") as work:
        made = subprocess.run([sys.executable, os.path.join(TOP, "scripts", "package.py"), build, "--out",
                               os.path.join(work, "dist")], capture_output=True, text=True)
        check(made.returncode == 0, "package.py packed the build %s" % made.stderr.strip())
        if made.returncode:
            return 1
        archive = made.stdout.strip().splitlines()[-1]
        library = "libverimast_tracker.dll" if wine else "libverimast_tracker.so"
        root = os.path.basename(archive)[:-len(".zip")]
        with zipfile.ZipFile(archive) as z:
            names = sorted(n[len(root) + 1:] for n in z.namelist())
            z.extractall(work)
        print("zip:", ", ".join(names))
        expected = ["INSTALL.txt", "plugins/" + library, "plugins/" + library + ".debug",
                    "plugins/images/Verimast_title.png", "program/Cousine-Regular.ttf", "program/Roboto-Medium.ttf",
                    "program/VerimastPresets.xml", "program/Models/VerimastVX15.gltf",
                    "program/Models/VerimastVX30.gltf", "program/Models/VerimastVX8.gltf"]
        check(names == sorted(expected), "the zip holds the plug-in and what it reads, nothing else")
        unpacked = os.path.join(work, root)
        text = open(os.path.join(unpacked, "INSTALL.txt"), encoding="utf-8").read()
        check("plug-in folder" in text and "program folder" in text and "read-only" in text,
              "INSTALL.txt says where each part goes and what to do where a folder is read-only")
        plugin = os.path.join(unpacked, "plugins", library)
        kept = sections(plugin, wine)
        check(not [s for s in kept if s.startswith(".debug")] and ".gnu_debuglink" in kept,
              "the library is stripped and links to its symbols: %s" % sorted(kept))
        check(".debug_info" in sections(plugin + ".debug", wine), "the symbols beside it hold the debug information")
        if wine:
            imports = pe_imports(plugin)
            check(imports and not [d for d in imports if d.lower() not in SYSTEM_DLLS],
                  "the DLL imports the system's libraries and the host SDK only: %s" % imports)

        # A host with no file of the plug-in: its program and SDK library, then the package unpacked into it.
        host = os.path.join(work, "host program")
        os.makedirs(os.path.join(host, "plugins"))
        shutil.copy2(orhost, host)
        sdk_library = os.path.join(os.path.dirname(orhost), "libfbsdk.dll")
        if wine:
            shutil.copy2(sdk_library, host)
        for name in os.listdir(os.path.join(unpacked, "program")):
            source = os.path.join(unpacked, "program", name)
            (shutil.copytree if os.path.isdir(source) else shutil.copy2)(source, os.path.join(host, name))
        for name in os.listdir(os.path.join(unpacked, "plugins")):
            source = os.path.join(unpacked, "plugins", name)
            (shutil.copytree if os.path.isdir(source) else shutil.copy2)(source, os.path.join(host, "plugins", name))
        host_orhost = os.path.join(host, os.path.basename(orhost))

        def pictures(tag):
            hud, panel = os.path.join(work, tag + "-hud.png"), os.path.join(work, tag + "-panel.png")
            script = ('create "Browsing/Templates/Devices" "Verimast Device" dev\n'
                      'set dev "Camera Crane Presets" 1\nidle\nidle\nlist\n'
                      'manipulator "Verimast Manip" on\nviewer 480 270\nevaluate 1\n'
                      'screenshot "%s"\npanel dev 800 240 --png "%s"\n' % (host_path(hud, wine),
                                                                        host_path(panel, wine)))
            rc, out = run_host(host_orhost, os.path.join(host, "plugins"), os.path.join(work, tag + " config"),
                               script, wine, env)
            with open(hud, "rb") as a, open(panel, "rb") as b:
                return rc, out, a.read(), b.read()

        rc, out, hud, panel = pictures("whole")
        check(rc == 0, "the host loaded the unpacked plug-in (status %d) %s" % (rc, out[-400:] if rc else ""))
        check("Verimast:Model:VerimastVX15" in out, "the presets list a crane and its model was imported")
        # The same without the fonts and the title image: the pictures must change.
        for f in ("Cousine-Regular.ttf", "Roboto-Medium.ttf"):
            os.remove(os.path.join(host, f))
        shutil.rmtree(os.path.join(host, "plugins", "images"))
        rc2, out2, hud2, panel2 = pictures("bare")
        check(rc2 == 0, "the host ran without the fonts and the title image too (status %d)" % rc2)
        check(hud != hud2, "the HUD is drawn with the packaged fonts")
        check(panel != panel2, "the panel shows the packaged title image")
    print("package: %s" % ("FAILED: " + "; ".join(FAILURES) if FAILURES else "ok"))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
