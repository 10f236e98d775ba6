#!/usr/bin/env python3
"""`verimast monitor` in a real pseudo-terminal 80 columns wide: no row it
draws passes the edge (a wrapped row would be left behind by the redraw),
each redraw moves up by the rows the last one drew, and every subject is
shown. With its output in a file: plain lines, no terminal controls.
Usage: monitor_terminal.py VERIMAST"""
import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time

CSI = re.compile(rb"\x1b\[([0-9]*)([A-Za-z])")
SUBJECTS = [b"packets/s", b"missed syncs", b"sequence", b"arrivals", b"TC ", b"zoom", b"focus", b"iris",
            b"position", b"tilt", b"track"]


def start_monitor(verimast, stdout):
    monitor = subprocess.Popen([verimast, "monitor", "--udp", "0", "--seconds", "3"], stdout=stdout,
                               stderr=subprocess.PIPE, close_fds=True)
    line = monitor.stderr.readline().decode()
    port = re.search(r"listening on UDP port (\d+)", line)
    if not port:
        sys.exit("monitor said: %r" % line)
    subprocess.run([verimast, "send", "--udp", "127.0.0.1:" + port.group(1), "--count", "60", "--rate", "25",
                    "--tc-rate", "25", "--garbage-every", "10", "--quiet"], check=True, stdout=subprocess.DEVNULL)
    return monitor


def in_terminal(verimast):
    controller, terminal = pty.openpty()
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    monitor = start_monitor(verimast, terminal)
    os.close(terminal)
    seen = b""
    end = time.time() + 30
    while time.time() < end:
        ready, _, _ = select.select([controller], [], [], 0.5)
        if ready:
            try:
                chunk = os.read(controller, 65536)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        elif monitor.poll() is not None:
            break
    monitor.wait()
    failures = []
    rows_since_up, redraws = 0, 0
    for row in seen.replace(b"\r\n", b"\n").split(b"\n"):
        for m in CSI.finditer(row):
            if m.group(2) == b"F":
                redraws += 1
                if int(m.group(1) or 1) != rows_since_up:
                    failures.append("moved up %s rows after drawing %d" % (m.group(1), rows_since_up))
                rows_since_up = 0
        text = CSI.sub(b"", row).decode("utf-8")
        if len(text) > 80:
            failures.append("a row of %d columns: %r" % (len(text), text))
        rows_since_up += 1
    rows_since_up -= 1  # the text after the last line feed is no row
    if redraws < 3:
        failures.append("only %d redraws in place" % redraws)
    for subject in SUBJECTS:
        if subject not in seen:
            failures.append("%r not shown" % subject)
    return failures, seen


def in_file(verimast):
    with tempfile.TemporaryFile() as out:
        monitor = start_monitor(verimast, out)
        monitor.wait()
        out.seek(0)
        text = out.read()
    failures = []
    if b"\x1b" in text or b"\r" in text:
        failures.append("terminal controls in a file: %r" % text[:200])
    if b"arrivals" not in text:
        failures.append("nothing shown in the file: %r" % text[:200])
    return failures, text


def main(verimast):
    failed = False
    for name, check in (("terminal", in_terminal), ("file", in_file)):
        failures, seen = check(verimast)
        for f in failures:
            print("FAIL (%s): %s" % (name, f))
        if failures:
            failed = True
            print(seen.decode("utf-8", "replace")[-3000:])
    print("monitor in a terminal and a file: %s" % ("FAILED" if failed else "ok"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
