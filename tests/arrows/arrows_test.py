#!/usr/bin/env python3
"""The arrows checker on a small tree of its own: an upward include, a private
header reached from outside, a link against a folder above, a known private
arrow still used and one no longer used, and a clean tree."""
import os
import subprocess
import sys
import tempfile

checker = sys.argv[1]
KNOWN = "tools datalink/src/reading_serial.h\n"
FOLDERS = ["datalink", "sdk", "host", "tools", "hudqueue", "desktop", "crane", "device", "overlay", "panel", "importer", "plugin"]
DEVICE_CMAKE = ("add_library(verimast_device STATIC a.cpp)\n"
                "target_include_directories(verimast_device PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})\n")
BASE = {
    "datalink/include/verimast/datalink.h": "",
    "datalink/src/framer.h": "",
    "datalink/src/framer.cpp": '#include "framer.h"\n#include "verimast/datalink.h"\n',
    "device/verimast_solver.h": '#include "verimast/datalink.h"\n#include "hud_message_queue.h"\n',
    "hudqueue/hud_message_queue.h": "#include <fbsdk/fbsdk.h>\n#include <png.h>\n",
    "sdk/include/fbsdk/fbsdk.h": "",
    "host/viewer/include/orhost/png.h": "",
    "overlay/verimast_manip.h": '#include "verimast_solver.h"\n',
    "datalink/CMakeLists.txt": "add_library(verimast_datalink_objects OBJECT x.cpp)\n"
                               "target_include_directories(verimast_datalink_objects PUBLIC include PRIVATE src)\n",
    "device/CMakeLists.txt": DEVICE_CMAKE + "target_link_libraries(verimast_device PUBLIC fbsdk)\n",
    "hudqueue/CMakeLists.txt": "target_include_directories(verimast_hudqueue PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})\n",
    "overlay/CMakeLists.txt": "add_library(verimast_manip STATIC b.cpp)\n"
                              "target_include_directories(verimast_manip PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} PRIVATE ${GL_DIR})\n",
    "sdk/CMakeLists.txt": "add_library(fbsdk SHARED c.cpp)\n"
                          "target_include_directories(fbsdk PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)\n",
    "host/viewer/CMakeLists.txt": "target_include_directories(orhost_viewer PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)\n",
    "tools/verimast/timecode.h": "",
    "tools/t.cpp": '#include "verimast/datalink.h"\n',
}
CASES = [
    ("clean", {}, []),
    ("upward include", {"device/d.cpp": '#include "verimast_manip.h"\n'},
     ["device/d.cpp:1: includes verimast_manip.h: device/ may not reach overlay/"]),
    ("private header", {"tools/u.cpp": '\n#include "framer.h"\n'},
     ["tools/u.cpp:2: includes framer.h: tools/ may reach only datalink/include/ of datalink/"]),
    ("a known arrow", {"datalink/src/reading_serial.h": "", "tools/u.cpp": '#include "reading_serial.h"\n',
                       "scripts/known-arrows.txt": KNOWN}, []),
    ("a known arrow gone", {"datalink/src/reading_serial.h": "", "scripts/known-arrows.txt": KNOWN},
     ["tools/ no longer reaches datalink/src/reading_serial.h: take it off the known list"]),
    ("sdk reaching up", {"sdk/src/s.cpp": "#include <orhost/png.h>\n"},
     ["sdk/src/s.cpp:1: includes orhost/png.h: sdk/ may not reach host/"]),
    ("link upward", {"device/CMakeLists.txt": DEVICE_CMAKE + "target_link_libraries(verimast_device PUBLIC fbsdk\n"
                                                             "  verimast_manip)\n"},
     ["device/CMakeLists.txt:3: verimast_device uses verimast_manip: device/ may not reach overlay/"]),
    ("a tool's header named as a public one",
     {"datalink/include/verimast/timecode.h": "", "device/e.cpp": '#include "verimast/timecode.h"\n'}, []),
    ("a header not on any include path", {"device/f.cpp": '#include "verimast/timecode.h"\n'}, []),
]

failed = 0
for title, extra, expected in CASES:
    with tempfile.TemporaryDirectory() as top:
        for f in FOLDERS:
            os.makedirs(os.path.join(top, f))
        for path, text in {**BASE, **extra}.items():
            os.makedirs(os.path.join(top, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(top, path), "w") as out:
                out.write(text)
        run = subprocess.run([sys.executable, checker, top], capture_output=True, text=True)
        got = run.stdout.splitlines()[:-1]
        if got != expected or run.returncode != (1 if expected else 0):
            failed += 1
            print(f"{title}: expected {expected}, got {got} (exit {run.returncode})")
print(f"{len(CASES) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
