#!/usr/bin/env python3
"""A serial line lost during a take, as a user meets it: orhost with the
plug-in on a real pseudo-terminal, a take under way, the crane's end of the
line closed after 75 packets, the cable question answered "Yes", the
reconnect refused. The packets recorded so far are saved as the take, and
the HUD says so.

usage: lost_line_orhost.py ORHOST PLUGIN_DIR VERIMAST
"""
import csv
import fcntl
import io
import os
import pty
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from take_end_to_end import FAILURES, Host, check  # noqa: E402

PACKETS = 75


def main():
    orhost, plugins, verimast = sys.argv[1:4]
    work = tempfile.TemporaryDirectory()
    storage = os.path.join(work.name, "takes")
    ports = os.path.join(work.name, "ports")
    os.mkdir(storage)
    os.mkdir(ports)
    # The packets the crane sends, made by the simulator as a byte stream.
    stream = os.path.join(work.name, "stream.bin")
    subprocess.run([verimast, "send", "--file", stream, "--count", str(PACKETS + 1), "--rate", "25", "--quiet"],
                   check=True, capture_output=True)
    data = open(stream, "rb").read()
    check(len(data) == 64 * (PACKETS + 1), "simulator stream of %d bytes" % len(data))

    crane, line = pty.openpty()
    os.symlink(os.ttyname(line), os.path.join(ports, "com3"))
    os.environ["VERIMAST_COM_DIR"] = ports
    host = Host(orhost, plugins, os.path.join(work.name, "config"))
    host.send("fps 25", 'create "Browsing/Templates/Devices" "Verimast Device" dev',
              'set dev "Auto Connect" false', "idle",
              'set dev "Storage Path" "%s"' % storage,
              'set dev "Record Relative Time" false',
              'set dev "Active" true', "idle", 'get dev "Live"')
    check('dev "Live" = true' in host.sync(), "the device went live on COM3")

    def packet(n):
        os.write(crane, data[64 * n:64 * (n + 1)])
        # The evaluation reads what the line holds: wait until the packet is there.
        for _ in range(1000):
            if struct.unpack("i", fcntl.ioctl(line, termios.FIONREAD, b"\0\0\0\0"))[0] >= 64:
                break
            time.sleep(0.001)
        host.send("evaluate 1 --rate 25")
        host.sync()

    packet(0)  # the sample before the take names it
    host.send("record on", "play")
    for n in range(1, PACKETS + 1):
        packet(n)
    host.send("trace")
    host.sync()
    os.close(crane)  # the crane's end of the line goes away
    os.close(line)
    host.send("answer Yes", "evaluate 5 --rate 25", "stop", "record off", "idle", "idle",
              'get dev "Active"', "trace")
    out = host.sync()
    hud = [l[6:] for l in out if l.startswith("[HUD] ")]
    check('dev "Active" = false' in out, "the reconnect was refused: %s" % out)
    check(any(h.startswith("FAILED to connect on port ") for h in hud), "reconnect refused: %s" % hud)
    check("Link lost during a take: the packets recorded so far are saved as the take" in hud, "HUD: %s" % hud)
    files = sorted(os.listdir(storage))
    check(len(files) == 2 and files[0].endswith(".cgi") and files[1].endswith(".fbx"), "saved: %s" % files)
    cgi = os.path.join(storage, files[0]) if files else ""
    check("Doroza CGI Saved - " + cgi in hud, "HUD: %s" % hud)
    if cgi:
        table = list(csv.DictReader(io.StringIO(subprocess.run(
            [verimast, "cgi", "csv", cgi], check=True, capture_output=True, text=True).stdout)))
        check(len(table) == PACKETS, "the take holds %d records of the %d sent" % (len(table), PACKETS))
    status, rest = host.close()
    check(status == 0, "orhost exit status %d: %s" % (status, rest))
    if FAILURES:
        sys.exit("%d failures" % len(FAILURES))
    print("a line lost after %d packets of a take: the take was saved with all of them" % PACKETS)


if __name__ == "__main__":
    main()
