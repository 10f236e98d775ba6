#!/usr/bin/env python3
"""The settings file VerimastTracker.txt as a user may leave it, met by orhost
creating a "Verimast Device": a link to /dev/zero, a named pipe, an 8 GB
sparse file, UTF-16 text, a NUL byte after a value, UTF-8 with a byte-order
mark. A file the host cannot read as UTF-8 text is refused at once with a
trace line, the device keeps its initial values, and the file is never
written; a byte-order mark is skipped and the settings behind it are read.

usage: settings_file_orhost.py ORHOST PLUGIN_DIR
"""
import os
import subprocess
import sys
import tempfile

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what, file=sys.stderr)


def run_host(orhost, plugins, config, lines):
    """orhost on `lines` with `config` as its configuration folder: (status, output); None when it hung."""
    try:
        r = subprocess.run([orhost, "--quiet", "--plugins", plugins, "--config", config], input="\n".join(lines) + "\n",
                           capture_output=True, text=True, timeout=30)
    except subprocess.TimeoutExpired:
        return None
    return r.returncode, r.stdout + r.stderr


def fingerprint(path):
    st = os.lstat(path)
    return (st.st_mode, st.st_size, st.st_mtime_ns, os.path.islink(path))


def main():
    orhost, plugins = sys.argv[1:3]
    work = tempfile.TemporaryDirectory()
    port_line = "[Network]\nPort = 20000\n"

    def make_link(path):
        os.symlink("/dev/zero", path)

    def make_pipe(path):
        os.mkfifo(path)

    def make_sparse(path):
        with open(path, "wb") as f:
            f.write(port_line.encode())
            f.truncate(8 << 30)

    def writer(data):
        return lambda path: open(path, "wb").write(data)

    refusal = "configuration file %s is left as it is: "
    # (what, how the file is made, what the trace says, the port the device reads)
    cases = [
        ("a link to /dev/zero", make_link, "it is not a regular file", "15246"),
        ("a named pipe", make_pipe, "it is not a regular file", "15246"),
        ("an 8 GB sparse file", make_sparse, "it is larger than a settings file can be (1 MiB)", "15246"),
        ("UTF-16 text", writer(b"\xff\xfe" + port_line.encode("utf-16-le")),
         "it is UTF-16 text, which is not read (save it as UTF-8)", "15246"),
        ("a NUL byte after a value", writer(b"[Network]\nPort = 153\0" + b"7" * 40 + b"\n"),
         "it holds a NUL byte (line 2): it is not UTF-8 text", "15246"),
    ]
    device = ['create "Browsing/Templates/Devices" "Verimast Device" dev', 'set dev "Auto Connect" false',
              'get dev "Network Port"']
    for number, (what, make, why, port) in enumerate(cases):
        config = os.path.join(work.name, "case %d" % number)
        os.mkdir(config)
        settings = os.path.join(config, "VerimastTracker.txt")
        make(settings)
        before = fingerprint(settings)
        content = open(settings, "rb").read(4096) if os.path.isfile(settings) and not os.path.islink(settings) \
            else None
        # A change of a kept setting and the device's deletion both write settings.
        result = run_host(orhost, plugins, config, device + ['set dev "Show HUD" false', "delete dev", "trace"])
        check(result is not None, "%s: orhost hung creating the device" % what)
        if result is None:
            continue
        status, out = result
        check(status == 0, "%s: orhost exit status %d: %s" % (what, status, out[-500:]))
        check(('dev "Network Port" = %s' % port) in out, "%s: the port read: %s" % (what, out[-500:]))
        check((refusal % settings) + why in out, "%s: the trace says why: %s" % (what, out[-800:]))
        check(fingerprint(settings) == before, "%s: the file was changed" % what)
        if content is not None:
            check(open(settings, "rb").read(4096) == content, "%s: the file's bytes changed" % what)
        check(sorted(os.listdir(config)) == ["VerimastTracker.txt", "trace.txt"],
              "%s: files left beside it: %s" % (what, os.listdir(config)))

    # A byte-order mark is skipped: the first section is read, and kept with the mark.
    config = os.path.join(work.name, "bom")
    os.mkdir(config)
    settings = os.path.join(config, "VerimastTracker.txt")
    open(settings, "wb").write(b"\xef\xbb\xbf" + port_line.encode() + b"[Settings]\nShow HUD = 0\n")
    result = run_host(orhost, plugins, config, device + ['get dev "Show HUD"', 'set dev "Network Broadcast" true',
                                                         "delete dev", "trace"])
    check(result is not None, "BOM: orhost hung")
    if result:
        status, out = result
        check('dev "Network Port" = 20000' in out and 'dev "Show HUD" = false' in out,
              "BOM: the settings behind the mark: %s" % out[-500:])
        check("line ignored" not in out, "BOM: a line was ignored: %s" % out[-500:])
        text = open(settings, "rb").read()
        check(text.startswith(b"\xef\xbb\xbf[Network]\n"), "BOM: the mark is kept: %r" % text[:40])
        check(b"Port = 20000\n" in text and b"Broadcast = 1\n" in text and text.count(b"[Network]") == 1,
              "BOM: the settings written back: %r" % text)

    if FAILURES:
        sys.exit("%d failures" % len(FAILURES))
    print("settings files the host cannot read are refused at once and left as they were")


if __name__ == "__main__":
    main()
