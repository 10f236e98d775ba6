#!/usr/bin/env python3
"""Times the calls a user meets once, each in a fresh process, in pairs.

Usage: scripts/bench-first-call.py [BUILD_DIR] [RUNS]

Makes the scene files in a temporary folder, then runs each pair of calls
(ours and its yardstick) RUNS times in turn, each call in a process of its
own, and prints each call's own time and peak memory (min / median / max)
and the ratio of the pair, run by run. The folder is removed at the end.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile


def call(tool, *args):
    out = subprocess.run([tool, *args], check=True, capture_output=True, text=True).stdout
    m = re.search(r"call_ms=([0-9.]+) peak_mb=([0-9.]+)", out)
    if not m:
        sys.exit("unexpected output from %s: %r" % (tool, out))
    return float(m.group(1)), float(m.group(2))


def spread(values, fmt="%.1f"):
    return " / ".join(fmt % v for v in (min(values), statistics.median(values), max(values)))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    tool = os.path.join(build, "bin", "verimast_first_call")
    folder = tempfile.mkdtemp(prefix="verimast-first-call-")
    try:
        f = lambda name: os.path.join(folder, name)
        call(tool, "make-take", f("hour.fbx"), "1")
        call(tool, "make-take", f("take200.fbx"), "14")  # about 200 MB
        call(tool, "make-models", f("m4700.fbx"), "522")  # 4 700 meshes
        call(tool, "make-models", f("m18500.fbx"), "2056")  # 18 500 meshes
        call(tool, "make-cgi", f("hour.cgi"), "0")  # an hour at 100 Hz, binary
        call(tool, "make-cgi", f("hour.txt"), "1")  # the same as text
        pairs = [
            ("open, 1-hour take / Assimp", ("open", f("hour.fbx")), ("assimp", f("hour.fbx"))),
            ("open, 200 MB take / Assimp", ("open", f("take200.fbx")), ("assimp", f("take200.fbx"))),
            ("open, 4 700 meshes / Assimp", ("open", f("m4700.fbx")), ("assimp", f("m4700.fbx"))),
            ("open, 18 500 meshes / Assimp", ("open", f("m18500.fbx")), ("assimp", f("m18500.fbx"))),
            ("open on one thread / threaded, 1-hour take", ("open-one-thread", f("hour.fbx")),
             ("open", f("hour.fbx"))),
            ("building and saving 20 560 models / 5 220", ("build-save", f("b4.fbx"), "2056"),
             ("build-save", f("b1.fbx"), "522")),
            ("opening 20 560 models / 5 220", ("open", f("m18500.fbx")), ("open", f("m4700.fbx"))),
            ("a take's save among 18 500 models / empty scene", ("take-save", f("t1.fbx"), "18500"),
             ("take-save", f("t0.fbx"), "0")),
            ("binary take read / its bytes into fresh memory", ("read-cgi", f("hour.cgi")),
             ("read-bytes", f("hour.cgi"))),
            ("text take read / its bytes into fresh memory", ("read-cgi", f("hour.txt")),
             ("read-bytes", f("hour.txt"))),
            ("strtof line parser / text take read", ("strtof", f("hour.txt")), ("read-cgi", f("hour.txt"))),
            ("sscanf line parser / text take read", ("sscanf", f("hour.txt")), ("read-cgi", f("hour.txt"))),
        ]
        print("%-48s %-24s %-24s %-18s %s" % ("pair (A / B)", "A ms min/med/max", "B ms min/med/max",
                                             "A/B min/med/max", "peak MB A / B (median)"))
        for what, a, b in pairs:
            ta, tb, ma, mb, ratio = [], [], [], [], []
            for _ in range(runs):
                x, px = call(tool, *a)
                y, py = call(tool, *b)
                ta.append(x), tb.append(y), ma.append(px), mb.append(py), ratio.append(x / y)
            print("%-48s %-24s %-24s %-18s %.0f / %.0f" % (what, spread(ta), spread(tb), spread(ratio, "%.2f"),
                                                           statistics.median(ma), statistics.median(mb)))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
