#!/usr/bin/env python3
"""orhost at a terminal (a real pseudo-terminal): a prompt for each line, a
mistyped line shows its error and the session and its scene go on; the same
lines through a pipe still stop at the first error with its line number.
Usage: terminal_session.py ORHOST CONFIG_FOLDER"""
import os
import pty
import select
import subprocess
import sys
import time

LINES = [b'create "Browsing/Templates/Elements" "Null" n\n',
         b'set n "Lcl Translation" 1 2\n',
         b'set n "Lcl Translation" 1 2 3\n',
         b'get n "Lcl Translation"\n']


def read_until(fd, marker, seconds=30):
    seen = b""
    end = time.time() + seconds
    while marker not in seen and time.time() < end:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
    return seen


def main(orhost, config):
    controller, terminal = pty.openpty()
    host = subprocess.Popen([orhost, "--quiet", "--config", config], stdin=terminal, stdout=terminal,
                            stderr=terminal, close_fds=True)
    os.close(terminal)
    seen = read_until(controller, b"orhost> ")
    try:
        for line in LINES:
            if b"orhost> " not in seen:
                print("FAIL: no prompt before %r: %r" % (line, seen))
                return 1
            os.write(controller, line)
            seen = read_until(controller, b"orhost> ")
            if line == LINES[1] and b"line 2: " not in seen:
                print("FAIL: no error for the mistyped line: %r" % seen)
                return 1
            if line == LINES[3] and b'n "Lcl Translation" = 1 2 3' not in seen:
                print("FAIL: the scene did not survive the error: %r" % seen)
                return 1
        os.write(controller, b"\x04")  # Ctrl-D: the end of the input
        if host.wait(30) != 0:
            print("FAIL: orhost exited %d at the end of a terminal session" % host.returncode)
            return 1
    finally:
        if host.poll() is None:
            host.kill()
            host.wait()
        os.close(controller)

    piped = subprocess.run([orhost, "--quiet", "--config", config], input=b"".join(LINES),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if piped.returncode != 1 or b"stdin:2: " not in piped.stderr or b"= 1 2 3" in piped.stdout:
        print("FAIL: a piped script went on after its error: %r %r" % (piped.stdout, piped.stderr))
        return 1
    print("terminal session: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
