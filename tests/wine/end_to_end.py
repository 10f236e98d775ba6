#!/usr/bin/env python3
"""The plug-in on Windows as a user meets it, under Wine: orhost.exe loads
libverimast_tracker.dll from its plug-in folder, the Linux `verimast send`
feeds the device over loopback UDP, two takes land in a C:\\ Storage Path (the
second run over the first run's settings file), the Linux `verimast cgi info`
reads the CGI, the Linux orhost opens the FBX, and the viewer's picture with
the HUD and the device panel's picture are checked on their pixels.

usage: end_to_end.py WINE WIN_BUILD LINUX_BUILD   (WINEPREFIX in the environment)
"""
import os
import shutil
import socket
import struct
import subprocess
import sys
import zlib

FAILURES = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        FAILURES.append(what)


def windows_path(linux_path):
    return "Z:" + linux_path.replace("/", "\\")


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def read_png_rgb(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB PNG."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "8-bit RGB(A) expected"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line[x] for x in range(stride) if channels == 3 or x % 4 != 3))
        prev = line
    return width, height, rows


def run_host(wine, orhost, plugins, config, script, env):
    return subprocess.run([wine, orhost, "--plugins", windows_path(plugins), "--config", config, "--quiet"],
                          input=script, env=env, capture_output=True, text=True, timeout=240)


def take(wine, orhost, plugins, config, env, verimast, storage_win, start_tc, extra=""):
    """One orhost.exe run recording one take of 50 packets fed from Linux."""
    port = free_udp_port()
    host = subprocess.Popen([wine, orhost, "--plugins", windows_path(plugins), "--config", config, "--quiet"],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                            text=True, encoding="utf-8", errors="replace", bufsize=1)

    def send(*lines):
        host.stdin.write("\n".join(lines) + "\n")
        host.stdin.flush()

    def sync():
        send('get dev "Auto Connect"')
        out = []
        while True:
            line = host.stdout.readline()
            if not line:
                raise SystemExit("orhost.exe ended early:\n" + "\n".join(out))
            if line.startswith('dev "Auto Connect" = '):
                return out
            out.append(line.rstrip("\r\n"))

    def crane(count, tc):
        return subprocess.run([verimast, "send", "--udp", "127.0.0.1:%d" % port, "--rate", "25", "--count",
                               str(count), "--start-tc", tc, "--quiet"], check=True, capture_output=True,
                              text=True).stdout

    send("fps 25", 'create "Browsing/Templates/Devices" "Verimast Device" dev', 'set dev "Auto Connect" false',
         "idle", 'set dev "Use UDP Communication" true', 'set dev "Network Port" %d' % port,
         'set dev "Storage Path" "%s"' % storage_win, 'set dev "Record Relative Time" false',
         'set dev "Active" true', "idle", "evaluate 1")
    out = sync()
    crane(1, start_tc)
    send("evaluate 2", "record on", "play", "evaluate 1")
    out += sync()
    send("evaluate 50 --rate 25 --realtime")
    crane(50, start_tc[:-2] + "01")
    send("evaluate 5", "stop", "record off", "evaluate 1", "trace")
    out += sync()
    if extra:
        send(*extra.splitlines())
        out += sync()
    host.stdin.close()
    out += host.stdout.read().splitlines()
    host.wait(timeout=60)
    return host.returncode, out


def main():
    wine, win_build, linux_build = sys.argv[1:4]
    env = dict(os.environ)
    prefix = env["WINEPREFIX"]
    drive_c = os.path.join(prefix, "drive_c")
    orhost = os.path.join(win_build, "bin", "orhost.exe")
    plugins = os.path.join(win_build, "lib", "plugins")
    verimast = os.path.join(linux_build, "bin", "verimast")
    storage = os.path.join(drive_c, "verimast-takes")
    config_linux = os.path.join(drive_c, "verimast-config")
    for d in (storage, config_linux):
        shutil.rmtree(d, ignore_errors=True)
    os.mkdir(storage)
    storage_win, config_win = "C:\\verimast-takes", "C:\\verimast-config\\user"
    env.pop("ORHOST_FONT", None)  # the panel finds its face beside orhost.exe

    print("== take 1 under orhost.exe", flush=True)
    rc, out = take(wine, orhost, plugins, config_win, env, verimast, storage_win, "10:00:00:00")
    hud = [l[6:] for l in out if l.startswith("[HUD] ")]
    check(rc == 0, "orhost.exe ran the first take (status %d)" % rc)
    check("Connected on port UDP" in " ".join(hud), "the device went live on UDP: %s" % hud[:3])
    check("FBX Camera Saved - C:\\verimast-takes\\10_00_00_00.fbx" in hud, "first FBX saved: %s" % hud)
    check("Doroza CGI Saved - C:\\verimast-takes\\10_00_00_00.cgi" in hud, "first CGI saved")
    settings = os.path.join(config_linux, "user", "VerimastTracker.txt")
    check(os.path.isfile(settings), "settings file in the C:\\ configuration folder")

    print("== take 2 over the first run's settings, the viewer and the panel", flush=True)
    pictures = 'manipulator "Verimast Manip" on\nviewer 480 270\nevaluate 1\nscreenshot "C:\\verimast-takes\\hud.png"\n' \
               'panel dev 800 240 --png "C:\\verimast-takes\\panel.png"'
    rc, out = take(wine, orhost, plugins, config_win, env, verimast, storage_win, "11:00:00:00", pictures)
    hud = [l[6:] for l in out if l.startswith("[HUD] ")]
    check(rc == 0, "orhost.exe ran the second take (status %d)" % rc)
    check("FBX Camera Saved - C:\\verimast-takes\\11_00_00_00.fbx" in hud, "second FBX saved: %s" % hud)
    check(not [l for l in out if "cannot write the configuration file" in l],
          "every settings save replaced the file")
    check(sorted(f for f in os.listdir(storage) if f.endswith((".fbx", ".cgi"))) ==
          ["10_00_00_00.cgi", "10_00_00_00.fbx", "11_00_00_00.cgi", "11_00_00_00.fbx"], str(os.listdir(storage)))
    check(not [f for f in os.listdir(config_linux + "/user") if f.endswith(".tmp")], "no temporary settings left")

    print("== take 3: a Storage Path and a configuration folder named outside ASCII", flush=True)
    folder = "verimast-takes-J\u00fcrgen"
    storage_u = os.path.join(drive_c, folder)
    config_u = os.path.join(drive_c, "verimast-config-J\u00fcrgen")
    for d in (storage_u, config_u):
        shutil.rmtree(d, ignore_errors=True)
    os.mkdir(storage_u)
    rc, out = take(wine, orhost, plugins, config_u.replace(drive_c, "C:").replace("/", "\\") + "\\user", env,
                   verimast, "C:\\" + folder, "12:00:00:00")
    hud = [l[6:] for l in out if l.startswith("[HUD] ")]
    check(rc == 0, "orhost.exe ran the third take (status %d)" % rc)
    check("FBX Camera Saved - C:\\%s\\12_00_00_00.fbx" % folder in hud, "FBX saved under %s: %s" % (folder, hud))
    check("Doroza CGI Saved - C:\\%s\\12_00_00_00.cgi" % folder in hud, "CGI saved under %s" % folder)
    check(sorted(os.listdir(storage_u)) == ["12_00_00_00.cgi", "12_00_00_00.fbx"], str(os.listdir(storage_u)))
    check(os.path.isfile(os.path.join(config_u, "user", "VerimastTracker.txt")),
          "settings file in the configuration folder named outside ASCII")

    print("== the Linux tools read what Windows wrote", flush=True)
    info = subprocess.run([verimast, "cgi", "info", os.path.join(storage, "10_00_00_00.cgi")], capture_output=True,
                          text=True)
    check(info.returncode == 0 and "50" in info.stdout, "verimast cgi info: %s" % info.stdout.splitlines()[:2])
    opened = subprocess.run([os.path.join(linux_build, "bin", "orhost"), "--config", os.path.join(storage, "lx"),
                             "--quiet"], input='open "%s"\nlist\n' % os.path.join(storage, "10_00_00_00.fbx"),
                            capture_output=True, text=True)
    check(opened.returncode == 0 and "Verimast:Camera" in opened.stdout,
          "the Linux orhost opens the FBX: %s" % (opened.stdout + opened.stderr)[-300:])

    print("== pictures", flush=True)
    for name in ("hud.png", "panel.png"):
        path = os.path.join(storage, name)
        check(os.path.isfile(path), name + " written")
    if not FAILURES:
        w, h, rows = read_png_rgb(os.path.join(storage, "hud.png"))
        background = rows[h - 1][0:3]
        # The HUD is a panel across the top: light text on a dark box that
        # differs from the viewer's background.
        top = rows[: h // 6]
        bright = sum(1 for r in top for x in range(0, len(r), 3) if min(r[x:x + 3]) > 200)
        differs = sum(1 for r in top for x in range(0, len(r), 3) if r[x:x + 3] != background)
        check(w == 480 and h == 270, "viewer picture %dx%d" % (w, h))
        check(bright > 50 and differs > w, "HUD drawn over the viewer (%d bright, %d changed)" % (bright, differs))
        w, h, rows = read_png_rgb(os.path.join(storage, "panel.png"))
        colours = {r[x:x + 3] for r in rows[::4] for x in range(0, len(r), 12)}
        check(w == 800 and h == 240 and len(colours) > 8, "panel picture %dx%d, %d colours" % (w, h, len(colours)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
