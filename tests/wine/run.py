#!/usr/bin/env python3
"""Runs the cross-built test programs under Wine with a private prefix, then
the end-to-end case (end_to_end.py) with the Linux build's tools.

Serial lines are real: two pseudo-terminals, reached from Windows code as COM5
and COM12 through Wine's dosdevices links. Wine lists a port in QueryDosDevice
only when its mount manager registered it at start-up, from the Ports key of
its registry (a link dropped into dosdevices later opens but is not listed), so
the driver writes that key and restarts the prefix's wineserver. The serial test program asks this
driver over loopback UDP to write bytes on a line's master side ("W" + bytes)
or to report the line settings it sees ("T")."""
import fcntl
import os
import pty
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

COM, COM_HIGH = 5, 12


def line_settings(fd):
    iflag, oflag, cflag, lflag, ispeed, ospeed, cc = termios.tcgetattr(fd)
    speeds = {termios.B9600: "9600", termios.B115200: "115200"}
    raw = (lflag & (termios.ICANON | termios.ECHO | termios.ISIG)) == 0 \
        and (iflag & (termios.ICRNL | termios.IXON | termios.IXOFF)) == 0 \
        and (oflag & termios.OPOST) == 0 \
        and (cflag & termios.CSIZE) == termios.CS8
    return "%s %s" % (speeds.get(ispeed, str(ispeed)), "raw" if raw else "cooked")


def feeder(sock, master, slave, stop):
    sock.settimeout(0.2)
    while not stop.is_set():
        try:
            data, sender = sock.recvfrom(4096)
        except socket.timeout:
            continue
        if data[:1] == b"W":
            os.write(master, data[1:])
            sock.sendto(b"ok", sender)
        elif data[:1] == b"T":
            sock.sendto(line_settings(slave).encode(), sender)
        else:
            sock.sendto(b"unknown request", sender)


def tool_round_trip(wine, build_dir, env):
    """The Windows tool writes a simulated crane's stream and decodes it back."""
    tool = os.path.join(build_dir, "bin", "verimast.exe")
    with tempfile.TemporaryDirectory() as work:
        stream = "Z:" + os.path.join(work, "crane.bin").replace("/", "\\")
        print("== wine verimast.exe send --file, decode", flush=True)
        sent = subprocess.run([wine, tool, "send", "--count", "40", "--rate", "400", "--file", stream],
                              env=env, capture_output=True, text=True)
        decoded = subprocess.run([wine, tool, "decode", stream, "--quiet"], env=env, capture_output=True, text=True)
        # --serial refuses a regular file and leaves it as it was.
        kept = os.path.join(work, "kept.txt")
        with open(kept, "wb") as f:
            f.write(b"keep me\n")
        refused = subprocess.run([wine, tool, "send", "--count", "3", "--serial", "Z:" + kept.replace("/", "\\")],
                                 env=env, capture_output=True, text=True)
        with open(kept, "rb") as f:
            untouched = f.read() == b"keep me\n"
    ok = sent.returncode == 0 and decoded.returncode == 0 and "packets 40 " in decoded.stdout
    ok = ok and refused.returncode == 1 and "is not a serial line" in refused.stderr and untouched
    print(decoded.stdout.strip() if ok else "FAILED: %s %s %s %s" % (sent.stderr, decoded.stdout, decoded.stderr,
                                                                     refused.stderr))
    return ok


def serial_hang_up(wine, build_dir, linux_build_dir, env, master, slave, com):
    """A take over COMn that the Linux side hangs up: orhost.exe with the plug-in
    reading the pseudo-terminal, 75 packets of a take, both ends of the line
    closed, the cable question answered "Yes", the reconnect refused. The take
    is saved with every packet and the HUD says so. Wine's wineserver prints
    its object table when the line goes: that output is not checked."""
    packets = 75
    verimast = os.path.join(linux_build_dir, "bin", "verimast")
    print("== wine orhost.exe: COM%d hangs up during a take" % com, flush=True)
    with tempfile.TemporaryDirectory() as work:
        stream = os.path.join(work, "stream.bin")
        subprocess.run([verimast, "send", "--file", stream, "--count", str(packets + 1), "--rate", "25", "--quiet"],
                       check=True, capture_output=True)
        data = open(stream, "rb").read()
        storage = os.path.join(work, "takes")
        os.mkdir(storage)
        host = subprocess.Popen([wine, os.path.join(build_dir, "bin", "orhost.exe"), "--plugins",
                                 "Z:" + os.path.join(build_dir, "lib", "plugins").replace("/", "\\"), "--config",
                                 "Z:" + os.path.join(work, "config").replace("/", "\\"), "--quiet"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                                text=True, bufsize=1)

        def sync(*lines):
            host.stdin.write("\n".join(lines + ('get dev "Auto Connect"',)) + "\n")
            host.stdin.flush()
            out = []
            while True:
                line = host.stdout.readline()
                if not line:
                    raise SystemExit("orhost.exe ended early:\n" + "\n".join(out))
                if line.startswith('dev "Auto Connect" = '):
                    return out
                out.append(line.rstrip("\r\n"))

        def packet(n):
            os.write(master, data[64 * n:64 * (n + 1)])
            for _ in range(1000):  # the evaluation reads what the line holds
                if struct.unpack("i", fcntl.ioctl(slave, termios.FIONREAD, b"\0\0\0\0"))[0] >= 64:
                    break
                time.sleep(0.001)
            return sync("evaluate 1 --rate 25")

        storage_win = "Z:" + storage.replace("/", "\\")
        out = sync("fps 25", 'create "Browsing/Templates/Devices" "Verimast Device" dev', 'set dev "Auto Connect" false',
                   "idle", 'set dev "Avaliable Ports" COM%d' % com, 'set dev "Storage Path" "%s"' % storage_win,
                   'set dev "Record Relative Time" false', 'set dev "Active" true', "idle", 'get dev "Live"')
        live = 'dev "Live" = true' in out
        packet(0)  # the sample before the take names it
        sync("record on", "play")
        for n in range(1, packets + 1):
            packet(n)
        os.close(master)  # the crane's end of the line goes away
        os.close(slave)
        out = sync("answer Yes", "evaluate 5 --rate 25", "stop", "record off", "idle", "idle", 'get dev "Active"',
                   "trace")
        host.stdin.close()
        host.wait(timeout=60)
        hud = [l[6:] for l in out if l.startswith("[HUD] ")]
        files = sorted(os.listdir(storage))
        cgi = [f for f in files if f.endswith(".cgi")]
        info = subprocess.run([verimast, "cgi", "info", os.path.join(storage, cgi[0])], capture_output=True,
                              text=True).stdout if cgi else ""
        checks = [(live, "the device went live on COM%d" % com),
                  ('dev "Active" = false' in out, "the reconnect was refused"),
                  ("Link lost during a take: the packets recorded so far are saved as the take" in hud, "HUD: %s" % hud),
                  (len(files) == 2 and len(cgi) == 1, "saved: %s" % files),
                  (cgi and ("Doroza CGI Saved - %s\\%s" % (storage_win, cgi[0])) in hud, "the HUD names the CGI"),
                  ("%d records" % packets in info, "the take holds every packet: %s" % info.strip()[:200])]
    for ok, what in checks:
        print(("ok   " if ok else "FAIL ") + what, flush=True)
    return all(ok for ok, _ in checks)


HERE = os.path.dirname(os.path.abspath(__file__))
PORT_FOLDER_REASON = "they expect the port list of a POSIX port folder; Wine lists its own COM ports"
# Every test program of the Windows build, with the cases that only mean something on Linux.
PROGRAMS = [
    ("datalink_tests.exe", []),
    ("datalink_wine_serial_tests.exe", []),
    ("sdk_tests.exe", []),
    ("host_tests.exe", []),
    ("crane_tests.exe", []),
    ("crane_model_files_tests.exe", []),
    ("crane_orhost_tests.exe", []),
    ("hostile_files_orhost_tests.exe", []),
    ("device_tests.exe", ["Device.PublishesEveryPropertyWithTypeValueAndFlags",
                          "Device.FreshSettingsKeepInitialValuesAndDeletionWritesEveryRow",
                          "Device.StoredSettingsAreReadAndSurviveCreation",
                          "Device.StoredPortThatIsNotListedChangesNothing",
                          "SettingsFile.BytesAsKept"]),
    ("take_held_tests.exe", []),
    ("take_files_tests.exe", []),
    ("files_tests.exe", []),
    ("importer_tests.exe", []),
    ("importer_lifecycle_tests.exe", []),
    ("hudqueue_tests.exe", []),
    ("desktop_tests.exe", []),
    ("hud_renderer_tests.exe", []),
    ("hud_view_tests.exe", []),
    ("overlay_tests.exe", []),
    ("panel_orhost_tests.exe", []),
    ("tool_parts_tests.exe", []),
]


def main(build_dir, linux_build_dir):
    wine = "/usr/lib/wine/wine64"
    wineserver = "/usr/lib/wine/wineserver64"
    if not os.access(wine, os.X_OK):
        print("wine: %s not found — run scripts/setup.sh" % wine)
        return 1
    prefix = os.path.join(build_dir, "wineprefix")
    # Neither Mono nor Gecko installed into the prefix, and no menu entries or
    # file types written into the user's home (winemenubuilder).
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d")
    if not os.path.isdir(os.path.join(prefix, "dosdevices")):
        subprocess.run([wine, "wineboot", "--init"], env=env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    lines = {}
    for n in (COM, COM_HIGH):
        master, slave = pty.openpty()
        subprocess.run([wine, "reg", "add", r"HKLM\Software\Wine\Ports", "/v", "COM%d" % n,
                        "/d", os.ttyname(slave), "/f"], env=env, check=True, stdout=subprocess.DEVNULL)
        lines[n] = (master, slave)
    subprocess.run([wineserver, "-k"], env=env, check=False)
    subprocess.run([wineserver, "-w"], env=env, check=False)

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    stop = threading.Event()
    thread = threading.Thread(target=feeder, args=(sock, lines[COM][0], lines[COM][1], stop), daemon=True)
    thread.start()
    env.update(VERIMAST_WINE_COM=str(COM), VERIMAST_WINE_COM_HIGH=str(COM_HIGH),
               VERIMAST_PTY_FEEDER=str(sock.getsockname()[1]))

    failed = 0
    passed = 0
    for exe, left_out in PROGRAMS:
        path = os.path.join(build_dir, "bin", exe)
        print("== wine %s" % exe, flush=True)
        args = [wine, path, "--gtest_brief=1"]
        if left_out:
            args.append("--gtest_filter=-" + ":".join(left_out))
            print("   left to Linux: %s (%s)" % (", ".join(left_out), PORT_FOLDER_REASON), flush=True)
        rc = subprocess.run(args, env=env).returncode
        if rc != 0:
            print("FAILED: %s (status %d)" % (exe, rc), flush=True)
        failed += rc != 0
        passed += rc == 0
    # The fuzz targets' seed corpora and kept findings, as the Linux build replays them.
    top = os.path.dirname(os.path.dirname(HERE))
    for exe in sorted(f for f in os.listdir(os.path.join(build_dir, "bin")) if f.startswith("replay_")):
        name = exe[len("replay_"):-len(".exe")]
        print("== wine %s" % exe, flush=True)
        folders = ["Z:" + os.path.join(top, "fuzz", kind, name).replace("/", "\\") for kind in ("corpus", "findings")]
        rc = subprocess.run([wine, os.path.join(build_dir, "bin", exe)] + folders, env=env).returncode
        if rc != 0:
            print("FAILED: %s (status %d)" % (exe, rc), flush=True)
        failed += rc != 0
        passed += rc == 0
    print("== the package, unpacked into a host folder", flush=True)
    package = subprocess.run([sys.executable, os.path.join(top, "tests", "plugin", "package_test.py"), build_dir,
                              os.path.join(build_dir, "bin", "orhost.exe"), "--wine", wine], env=env).returncode == 0
    for ok in (tool_round_trip(wine, build_dir, env), package,
               subprocess.run([sys.executable, os.path.join(HERE, "end_to_end.py"), wine, build_dir,
                               linux_build_dir], env=env).returncode == 0,
               serial_hang_up(wine, build_dir, linux_build_dir, env, *lines[COM_HIGH], COM_HIGH)):
        failed += not ok
        passed += ok
    print("Left to Linux: pseudo-terminal serial lines, the POSIX port folder's port list, a file size limit "
          "as a full disk, a named pipe and /dev/zero, the POSIX desktop opener, Blender, and the orhost "
          "cases driven by shell and Python scripts (end_to_end.py drives orhost.exe instead), and the build "
          "against an installed SDK folder (a build with CMake and Ninja on the build machine, not a program "
          "run; its Windows form needs MSVC and the host's SDK).")
    print("wine: %d passed, %d failed" % (passed, failed))
    stop.set()
    thread.join()
    subprocess.run([wineserver, "-k"], env=env, check=False)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-win"),
                  os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build")))
