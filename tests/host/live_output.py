#!/usr/bin/env python3
"""orhost answers each script line as it runs it, not all at its end: a demo or
a person reading the output through a pipe sees it live, also with --script.
Usage: live_output.py ORHOST CONFIG_FOLDER"""
import os
import select
import subprocess
import sys
import tempfile


def main(orhost, config):
    # A script file that is a pipe: the test decides when its next line comes.
    folder = tempfile.mkdtemp()
    script_path = os.path.join(folder, "script.orhost")
    os.mkfifo(script_path)
    host = subprocess.Popen([orhost, "--quiet", "--config", config, "--script", script_path],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    script = open(script_path, "wb")
    try:
        for name in ("first", "second"):
            script.write(b'create "Browsing/Templates/Elements" "Null" %s\nget %s "Lcl Translation"\n'
                         % (name.encode(), name.encode()))
            script.flush()
            # The script is still open: the answer can only come from a flushed line.
            ready, _, _ = select.select([host.stdout], [], [], 30)
            if not ready:
                print("FAIL: no answer to the '%s' lines while the script was open" % name)
                return 1
            line = host.stdout.readline().decode()
            if line != '%s "Lcl Translation" = 0 0 0\n' % name:
                print("FAIL: answer %r" % line)
                return 1
        script.close()
        if host.wait(30) != 0:
            print("FAIL: orhost exited %d: %s" % (host.returncode, host.stderr.read().decode()))
            return 1
    finally:
        if not script.closed:
            script.close()
        if host.poll() is None:
            host.kill()
            host.wait()
        os.remove(script_path)
        os.rmdir(folder)
    print("live output: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
