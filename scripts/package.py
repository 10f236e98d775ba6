#!/usr/bin/env python3
"""Packs a built tree's plug-in as a user unpacks it into the host: a zip under
dist/ (or --out DIR) holding

  plugins/   the plug-in library (stripped) and its symbols beside it,
             images/Verimast_title.png           -> the host's plug-in folder
  program/   VerimastPresets.xml, Models/, the HUD's two fonts
                                                  -> the host's program folder
  INSTALL.txt  where each goes, and what to do where that folder is read-only

Usage: scripts/package.py BUILD [--out DIR]   (prints the zip's path)
The platform is the build's: a .dll makes the Windows package, a .so the Linux one.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONTS = ["Cousine-Regular.ttf", "Roboto-Medium.ttf"]

INSTALL = """Verimast Tracker {version} for {platform_name}
{rule}

This package holds the Verimast Tracker plug-in and the files it reads.

  plugins/{library}
  plugins/images/Verimast_title.png
      Into the host's plug-in folder{plugin_example}: the folder the host
      loads every plug-in of. The panel finds its title image in images/
      beside the plug-in.

  program/VerimastPresets.xml
  program/Models/
  program/{font0}
  program/{font1}
      Into the host's program folder, the folder of its executable{program_example}:
      the crane and camera-rate presets, the crane models they name, and the
      faces the viewer's status panel (the HUD) is drawn with.

  plugins/{symbols}
      The plug-in's debugging symbols (the library itself is stripped). A
      debugger finds them beside the library; the host does not need them.

Where the program folder is read-only (a system-wide installation without
administrator rights), ask whoever installed the host to copy the program/
files there, or start the host from a copy of its program folder you may
write. Without the presets the device lists no crane; without the fonts the
HUD uses its built-in face; nothing else changes.

The settings live in VerimastTracker.txt in the host's per-user
configuration folder, written by the plug-in itself.

{limits}
"""

LIMITS = {
    "windows": "This build was made with mingw-w64 against the stand-in host SDK of the source tree and has\n"
               "been run under Wine with the stand-in host (orhost.exe) only. A plug-in the real host loads\n"
               "must be built with the host's compiler (MSVC) against the host's own SDK:\n"
               "cmake -DVERIMAST_HOST_SDK=<SDK folder> (see docs/install.md).",
    "linux": "This build was made against the stand-in host SDK of the source tree and run with the stand-in\n"
             "host (orhost) only; for the real host build it against the host's own SDK:\n"
             "cmake -DVERIMAST_HOST_SDK=<SDK folder> (see docs/install.md).",
}


def version():
    with open(os.path.join(TOP, "CMakeLists.txt")) as f:
        return re.search(r"project\(\S+ VERSION ([0-9.]+)", f.read()).group(1)


def tool(name, windows):
    return ("x86_64-w64-mingw32-" + name) if windows else name


def split_symbols(library, symbols, windows):
    """The library stripped of its debugging information, which goes to `symbols`."""
    subprocess.run([tool("objcopy", windows), "--only-keep-debug", library, symbols], check=True)
    subprocess.run([tool("strip", windows), "--strip-debug", "--strip-unneeded", library], check=True)
    # A debugger looks the symbols up by this link, beside the library.
    subprocess.run([tool("objcopy", windows), "--add-gnu-debuglink=" + symbols, library], check=True,
                   cwd=os.path.dirname(symbols))


def main():
    args = sys.argv[1:]
    out = os.path.join(TOP, "dist")
    if "--out" in args:
        i = args.index("--out")
        out = os.path.abspath(args[i + 1])
        del args[i:i + 2]
    if len(args) != 1:
        sys.exit(__doc__)
    build = os.path.abspath(args[0])
    plugins = os.path.join(build, "lib", "plugins")
    libraries = [f for f in os.listdir(plugins) if f.startswith("libverimast_tracker.") and
                 f.endswith((".dll", ".so"))] if os.path.isdir(plugins) else []
    if len(libraries) != 1:
        sys.exit("package: no single plug-in library in %s (build it first)" % plugins)
    library = libraries[0]
    windows = library.endswith(".dll")
    platform = "windows" if windows else "linux"
    program = os.path.join(build, "bin")
    needed = [os.path.join(plugins, "images", "Verimast_title.png"), os.path.join(program, "VerimastPresets.xml"),
              os.path.join(program, "Models")] + [os.path.join(program, f) for f in FONTS]
    missing = [p for p in needed if not os.path.exists(p)]
    if missing:
        sys.exit("package: missing from the build: %s" % ", ".join(missing))

    name = "verimast-tracker-%s-%s-x64" % (version(), platform)
    with tempfile.TemporaryDirectory() as work:
        stage = os.path.join(work, name)
        os.makedirs(os.path.join(stage, "plugins", "images"))
        os.makedirs(os.path.join(stage, "program"))
        staged = os.path.join(stage, "plugins", library)
        shutil.copy2(os.path.join(plugins, library), staged)
        symbols = library + ".debug"
        split_symbols(staged, os.path.join(stage, "plugins", symbols), windows)
        shutil.copy2(needed[0], os.path.join(stage, "plugins", "images"))
        shutil.copy2(needed[1], os.path.join(stage, "program"))
        shutil.copytree(needed[2], os.path.join(stage, "program", "Models"))
        for f in FONTS:
            shutil.copy2(os.path.join(program, f), os.path.join(stage, "program"))
        title = "Verimast Tracker %s for %s" % (version(), "Windows (64-bit)" if windows else "Linux (64-bit)")
        text = INSTALL.format(
            version=version(), platform_name="Windows (64-bit)" if windows else "Linux (64-bit)",
            rule="=" * len(title), library=library, symbols=symbols, font0=FONTS[0], font1=FONTS[1],
            plugin_example=" (for MotionBuilder: bin\\x64\\plugins under its installation)" if windows else "",
            program_example=" (bin\\x64)" if windows else "", limits=LIMITS[platform])
        with open(os.path.join(stage, "INSTALL.txt"), "w", newline="\r\n" if windows else "\n") as f:
            f.write(text)
        os.makedirs(out, exist_ok=True)
        archive = os.path.join(out, name + ".zip")
        with zipfile.ZipFile(archive + ".part", "w", zipfile.ZIP_DEFLATED) as z:
            for root, dirs, files in os.walk(stage):
                dirs.sort()
                for f in sorted(files):
                    path = os.path.join(root, f)
                    z.write(path, os.path.relpath(path, work))
        os.replace(archive + ".part", archive)
    print(archive)
    return 0


if __name__ == "__main__":
    sys.exit(main())
