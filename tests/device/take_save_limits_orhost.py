#!/usr/bin/env python3
"""A take saved where the system's limits bite, as a user meets them: orhost
records a take from the simulator into a "Storage Path" of 4 070 characters
(the longest path leaves no room for a save's temporary name) and under a
file-size limit (ulimit -f). Both files are saved, or both fail with the
reason on the HUD; nothing empty or half-written is left, and the host lives
on (a file-size limit is a write error, not the end of the process).

usage: take_save_limits_orhost.py ORHOST PLUGIN_DIR VERIMAST
"""
import os
import resource
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from take_end_to_end import FAILURES, check, free_udp_port, udp_device  # noqa: E402

PACKETS = 50


def deep_folder(top, length):
    """A folder under `top` whose path is `length` characters long."""
    path = top
    while len(path) < length:
        step = min(200, length - len(path) - 1)
        if step < 1:  # one character left: it cannot be a separator and a name
            raise SystemExit("cannot make a path of %d characters" % length)
        path = os.path.join(path, "d" * step)
    os.makedirs(path)
    assert len(path) == length
    return path


def record_take(orhost, plugins, verimast, config, storage, file_limit):
    """Runs orhost recording a take into `storage` under `file_limit` bytes (None: none): its output, status."""
    port = free_udp_port()

    def limit():
        # Left as the system gives it: orhost itself must take the limit as a write error.
        if file_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, file_limit))

    host = subprocess.Popen([orhost, "--plugins", plugins, "--config", config, "--trace-file", os.devnull,
                             "--quiet"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, preexec_fn=limit)
    script = ["fps 25"] + udp_device(port, 'set dev "Storage Path" "%s"' % storage,
                                     'set dev "Record Relative Time" false') + \
             ["evaluate 1", "record on", "play", "evaluate 1", 'get dev "Auto Connect"']
    host.stdin.write("\n".join(script) + "\n")
    host.stdin.flush()
    # The take is under way before the crane sends: every packet is the take's.
    for line in host.stdout:
        if line.startswith('dev "Auto Connect" = '):
            break
    host.stdin.write("evaluate %d --rate 25 --realtime\n" % (PACKETS + 25))
    host.stdin.flush()
    subprocess.run([verimast, "send", "--udp", "127.0.0.1:%d" % port, "--rate", "25", "--count", str(PACKETS),
                    "--quiet"], check=True, capture_output=True)
    out, _ = host.communicate("\n".join(["evaluate 5", "stop", "record off", "evaluate 1", "trace",
                                         'get dev "Active"']) + "\n", timeout=120)
    return out, host.returncode


def main():
    orhost, plugins, verimast = sys.argv[1:4]
    work = tempfile.TemporaryDirectory()
    top = os.path.join(work.name, "t")
    os.mkdir(top)
    too_long = "the path is too long: 4103 characters with the temporary file it is written through, 4095 at most"
    # (what, storage path length, file-size limit, the reason each file's failure gives; none: saved)
    cases = [
        ("a path of 4 040 characters", 4040, None, None),
        ("a path of 4 070 characters", 4070, None, {"FBX Camera": too_long, "Doroza CGI": too_long}),
        ("a file-size limit of 2 KiB", 0, 2048,
         {"FBX Camera": "the host could not write the scene file", "Doroza CGI": "cannot write: File too large"}),
    ]
    for number, (what, length, file_limit, reasons) in enumerate(cases):
        storage = os.path.join(top, str(number))
        if length:
            storage = deep_folder(storage, length)
        else:
            os.makedirs(storage)
        out, status = record_take(orhost, plugins, verimast, os.path.join(work.name, "config%d" % number), storage,
                                  file_limit)
        hud = [l[6:] for l in out.splitlines() if l.startswith("[HUD] ")]
        check(status == 0, "%s: orhost exit status %d: %s" % (what, status, out[-500:]))
        check('dev "Active" = true' in out, "%s: the host lives on: %s" % (what, out[-300:]))
        files = sorted(os.listdir(storage))
        if reasons is None:
            check([f[-4:] for f in files] == [".cgi", ".fbx"], "%s: saved: %s" % (what, files))
            check(all(os.path.getsize(os.path.join(storage, f)) > 0 for f in files), "%s: empty files" % what)
            check(sum(h.startswith("FBX Camera Saved - ") or h.startswith("Doroza CGI Saved - ") for h in hud) == 2,
                  "%s: HUD: %s" % (what, hud))
            continue
        check(files == [], "%s: files left: %s" % (what, files))
        for kind, why in reasons.items():
            said = [h for h in hud if h.startswith(kind + " Save FAILED - ")]
            check(len(said) == 1 and said[0].endswith("(%s)" % why), "%s: %s: %s" % (what, kind, hud))

    if FAILURES:
        sys.exit("%d failures" % len(FAILURES))
    print("takes saved whole or not at all at the system's limits of path length and file size")


if __name__ == "__main__":
    main()
