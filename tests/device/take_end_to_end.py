#!/usr/bin/env python3
"""A take as a user records it: a simulated crane on loopback UDP, orhost with
the plug-in, record mode and playback, the auto-saved FBX and CGI files, the
CGI imported back through the menu item, the FBX opened by Blender.

usage: take_end_to_end.py ORHOST PLUGIN_DIR VERIMAST [BLENDER]
"""
import csv
import io
import os
import re
import resource
import signal
import socket
import struct
import subprocess
import sys
import tempfile

TAKE_PACKETS = 50  # two seconds at 25 packets/s
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what, file=sys.stderr)


class Host:
    """orhost driven line by line; `sync` waits until every line sent so far ran."""

    def __init__(self, orhost, plugins, config):
        # A file that may not grow fails its write instead of ending the host.
        self.proc = subprocess.Popen([orhost, "--plugins", plugins, "--config", config, "--quiet"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
                                     preexec_fn=lambda: signal.signal(signal.SIGXFSZ, signal.SIG_IGN))

    def send(self, *lines):
        for line in lines:
            self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def sync(self):
        """The output since the last sync; the device's "Auto Connect" marks the end."""
        self.send('get dev "Auto Connect"')
        out = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise SystemExit("orhost ended early; output so far:\n" + "\n".join(out))
            if line.startswith('dev "Auto Connect" = '):
                return out
            out.append(line.rstrip("\n"))

    def close(self):
        self.proc.stdin.close()
        rest = self.proc.stdout.read()
        return self.proc.wait(), rest


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def udp_device(port, *settings):
    """Script lines that add the device "dev" on UDP `port`, set `settings` (lines) and switch it on."""
    return ['create "Browsing/Templates/Devices" "Verimast Device" dev', 'set dev "Auto Connect" false', "idle",
            'set dev "Use UDP Communication" true', 'set dev "Network Port" %d' % port] + list(settings) + \
           ['set dev "Active" true', "idle"]


def keys(lines, obj, prop):
    """{channel: [(seconds, value)]} from the output of `keys OBJ "PROP"`."""
    out = {}
    prefix = '%s "%s"' % (obj, prop)
    for line in lines:
        if not line.startswith(prefix):
            continue
        channel, _, body = line[len(prefix):].partition(":")
        channel = channel.strip()
        if body.strip() == "no keys":
            continue
        pairs = [p.split() for p in body.split(",") if p.strip()]
        out[channel] = [(float(t), float(v)) for t, v in pairs]
    return out


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def main():
    orhost, plugins, verimast = sys.argv[1:4]
    blender = sys.argv[4] if len(sys.argv) > 4 else ""
    work = tempfile.TemporaryDirectory()
    storage = os.path.join(work.name, "takes")
    os.mkdir(storage)
    port = free_udp_port()
    host = Host(orhost, plugins, os.path.join(work.name, "config"))
    # The scene runs at the crane's rate, so imported time codes land on the same frames.
    host.send("fps 25", *udp_device(port, 'set dev "Storage Path" "%s"' % storage,
                                    'set dev "Record Relative Time" false'), "evaluate 1")
    host.sync()

    def crane(count, start):
        return subprocess.run([verimast, "send", "--udp", "127.0.0.1:%d" % port, "--rate", "25",
                               "--count", str(count), "--start-tc", start, "--quiet"],
                              check=True, capture_output=True, text=True).stdout

    # The crane's last sample before the take names it.
    crane(1, "10:00:00:00")
    host.send("evaluate 2")
    host.send('get "Verimast:Camera" "TimeCode"')
    out = host.sync()
    check('Verimast:Camera "TimeCode" = 10 0 0 0' in out, "live time code before the take: %s" % out)

    host.send("record on", "play", "evaluate 1")
    host.sync()
    host.send("evaluate 50 --rate 25 --realtime")
    sent = crane(TAKE_PACKETS, "10:00:00:01")
    check(("sent %d packets" % TAKE_PACKETS) in sent, "the sender's count: %s" % sent)
    host.send("evaluate 5", "stop", "record off", "evaluate 1", "trace")
    hud = [l[6:] for l in host.sync() if l.startswith("[HUD] ")]
    fbx = os.path.join(storage, "10_00_00_00.fbx")
    cgi = os.path.join(storage, "10_00_00_00.cgi")
    check("FBX Camera Saved - " + fbx in hud, "FBX saved: %s" % hud)
    check("Doroza CGI Saved - " + cgi in hud, "CGI saved: %s" % hud)
    check(sorted(os.listdir(storage)) == ["10_00_00_00.cgi", "10_00_00_00.fbx"], str(os.listdir(storage)))

    # Every packet sent during the take is in the CGI file, in order.
    table = list(csv.DictReader(io.StringIO(subprocess.run(
        [verimast, "cgi", "csv", cgi], check=True, capture_output=True, text=True).stdout)))
    check(len(table) == TAKE_PACKETS, "records in the CGI: %d" % len(table))
    expected_tc = ["10:00:%02d:%02d" % ((n + 1) // 25, (n + 1) % 25) for n in range(TAKE_PACKETS)]
    check([r["timecode"] for r in table] == expected_tc, "time codes of the CGI records")
    times = [36000 + (n + 1) / 25.0 for n in range(TAKE_PACKETS)]

    def from_packets(convert):
        return [[f32(v) for v in convert({k: float(x) for k, x in r.items() if k in
                                            ("x", "y", "z", "pan", "tilt", "roll", "zoom_raw", "track")})]
                for r in table]
    translation = from_packets(lambda r: (f32(r["y"]) * -100, f32(r["z"]) * 100, f32(r["x"]) * -100))
    rotation = from_packets(lambda r: (r["tilt"], -r["pan"], -r["roll"]))

    def compare(got, values, what):
        for i, axis in enumerate("XYZ"):
            k = got.get(axis, [])
            check(len(k) == TAKE_PACKETS, "%s %s: %d keys" % (what, axis, len(k)))
            for n, (t, v) in enumerate(k[:TAKE_PACKETS]):
                if abs(t - times[n]) > 1e-6 or abs(v - values[n][i]) > 1e-3 * max(1.0, abs(values[n][i])):
                    check(False, "%s %s key %d: %g %g, packet says %g %g" % (what, axis, n, t, v, times[n],
                                                                          values[n][i]))
                    break

    # The live camera's curves, rebuilt from the packets.
    host.send('keys "Verimast:Camera" "Lcl Translation"', 'keys "Verimast:Camera" "Lcl Rotation"')
    out = host.sync()
    compare(keys(out, 'Verimast:Camera', "Lcl Translation"), translation, "camera translation")
    compare(keys(out, 'Verimast:Camera', "Lcl Rotation"), rotation, "camera rotation")

    # The CGI imported through the menu: one key per record, the same times and values.
    host.send('menu "Verimast Importer" "%s"' % cgi,
              'keys "Verimast:Imported Camera" "Lcl Translation"',
              'keys "Verimast:Imported Camera" "Lcl Rotation"',
              'keys "Verimast:Imported Camera" "zoom"')
    out = host.sync()
    compare(keys(out, 'Verimast:Imported Camera', "Lcl Translation"), translation, "imported translation")
    compare(keys(out, 'Verimast:Imported Camera', "Lcl Rotation"), rotation, "imported rotation")
    # The imported channel holds the zoom as the wire carries it (the csv's zoom_raw).
    zoom = keys(out, 'Verimast:Imported Camera', "zoom").get("", [])
    check(len(zoom) == len(table) and all(abs(v - float(r["zoom_raw"])) < 1e-5 for (_, v), r in zip(zoom, table)),
          "imported zoom keys %s, packets %s" % (zoom[:3], [r["zoom_raw"] for r in table[:3]]))
    failed_saves(host, crane, work.name)
    status, rest = host.close()
    check(status == 0, "orhost exit status %d: %s" % (status, rest))

    if blender:
        blender_check(blender, fbx, translation)
    if FAILURES:
        sys.exit("%d failures" % len(FAILURES))
    print("take of %d packets recorded, saved, imported%s" % (TAKE_PACKETS, " and opened by Blender" if blender else ""))


def failed_saves(host, crane, folder):
    """Takes whose files cannot be written say so, never "Saved", and leave no file behind."""
    missing = os.path.join(folder, "no such folder")
    full = os.path.join(folder, "full")
    os.mkdir(full)
    for storage, start, disk_full in ((missing, "10:00:05:00", False), (full, "10:00:06:00", True)):
        host.send('set dev "Storage Path" "%s"' % storage, "record on", "play", "evaluate 1")
        host.sync()
        crane(5, start)
        host.send("evaluate 3", "stop", "record off")
        host.sync()
        # As on a full disk: no file of the host's may grow while the take saves.
        limits = resource.prlimit(host.proc.pid, resource.RLIMIT_FSIZE)
        if disk_full:
            resource.prlimit(host.proc.pid, resource.RLIMIT_FSIZE, (0, limits[1]))
        host.send("evaluate 1")
        host.sync()
        resource.prlimit(host.proc.pid, resource.RLIMIT_FSIZE, limits)
        host.send("trace")
        hud = [l[6:] for l in host.sync() if l.startswith("[HUD] ")]
        for what in ("FBX Camera", "Doroza CGI"):
            ok = [h for h in hud if h.startswith(what + " Saved - ")]
            failed = [h for h in hud if h.startswith(what + " Save FAILED - " + storage + "/")]
            check(not ok and failed, "%s into %s: %s" % (what, storage, hud))
    check(os.listdir(full) == [], "full: %s" % os.listdir(full))


BLENDER_SCRIPT = r"""
import bpy, sys
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.fbx(filepath=sys.argv[-1])
for o in bpy.data.objects:
    if o.type == 'CAMERA':
        print('SENSOR', o.name, '%.4f' % o.data.sensor_width, '%.4f' % o.data.sensor_height)
    if o.type != 'CAMERA' or not o.animation_data or not o.animation_data.action:
        continue
    for c in o.animation_data.action.fcurves:
        if c.data_path == 'location':
            print('KEYS', o.name, c.array_index, len(c.keyframe_points),
                  ' '.join('%.4f' % k.co[1] for k in c.keyframe_points))
"""


def blender_check(blender, fbx, translation):
    # Blender writes caches and settings into its home: one of its own.
    home = os.path.join(os.path.dirname(fbx), "blender-home")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"))
    run = subprocess.run([blender, "-b", "--factory-startup", "--python-expr", BLENDER_SCRIPT, "--", fbx],
                         capture_output=True, text=True, timeout=240, env=env)
    lines = [l.split() for l in run.stdout.splitlines() if l.startswith("KEYS ")]
    check(run.returncode == 0 and lines, "Blender read no camera animation: %s %s" % (run.stdout[-800:],
                                                                                       run.stderr[-800:]))
    cams = {l[1] for l in lines}
    check(any("Verimast" in c and "Camera" in c for c in cams), "Blender's cameras: %s" % cams)
    for l in lines:
        check(int(l[3]) == TAKE_PACKETS, "Blender: %s location[%s] has %s keys" % (l[1], l[2], l[3]))
    # The recorded camera carries the device's sensor (23.7744 x 13.3604 mm), not the host's 4:3 film back.
    sensors = [l.split()[1:] for l in run.stdout.splitlines() if l.startswith("SENSOR ")]
    check(any("Verimast" in n and abs(float(w) - 23.7744) < 1e-3 and abs(float(h) - 13.3604) < 1e-3
              for n, w, h in sensors), "Blender's camera sensors: %s" % sensors)


if __name__ == "__main__":
    main()
