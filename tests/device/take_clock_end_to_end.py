#!/usr/bin/env python3
"""Takes and the live view as a set streams them: the crane simulator's
packets over loopback UDP into orhost with the plug-in, at NTSC rates
through midnight, with a standing time code, repeated, swapped and lost
packets, frame numbers, a take started half a second into its stream with
its crane keys; every take recorded, saved and imported back with the same
keys, and `verimast cgi csv` saying the same seconds. Then "Lost Packets"
after a sender that started again early, and the tracking delay at 24 fps
over 60 packets a second and over bursts of packets.

usage: take_clock_end_to_end.py ORHOST PLUGIN_DIR VERIMAST
"""
import csv
import io
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from take_end_to_end import FAILURES, Host, check, free_udp_port, keys, udp_device  # noqa: E402


def times_of(out, obj, prop, channel=""):
    """The key times of one channel, as orhost prints them."""
    prefix = '%s "%s"%s:' % (obj, prop, channel and " " + channel)
    for line in out:
        if line.startswith(prefix) and "no keys" not in line:
            return [p.split()[0] for p in line[len(prefix):].split(",") if p.strip()]
    return []


def value(lines, key):
    found = [l[len(key) + 3:] for l in lines if l.startswith(key + " = ")]
    return found[-1] if found else ""


class Rig:
    def __init__(self, orhost, plugins, verimast, work):
        self.verimast = verimast
        self.work = work
        self.port = free_udp_port()
        self.host = Host(orhost, plugins, os.path.join(work, "config"))
        self.host.send(*udp_device(self.port, 'set dev "Record Relative Time" false'), "evaluate 1")
        self.host.sync()
        self.imports = 0

    def send(self, *args):
        subprocess.run([self.verimast, "send", "--udp", "127.0.0.1:%d" % self.port, "--quiet"] + list(args),
                       check=True, capture_output=True, text=True)

    def take(self, name, fps, before, during, packets, rate):
        """One take: `before` and `during` are the simulator's arguments for the
        sample the take is named after and for the take. Returns (HUD lines,
        recorded key times, imported key times, files, the CGI's path)."""
        host = self.host
        folder = os.path.join(self.work, name)
        os.makedirs(folder, exist_ok=True)
        host.send("fps %s" % fps, 'set dev "Camera Frame Rate" %s' % fps, 'set dev "Storage Path" "%s"' % folder)
        if before:
            self.send(*before)
        host.send("evaluate 2", "record on", "play", "evaluate 1")
        host.sync()
        host.send("evaluate %d --rate %s --realtime" % (packets + 5, rate))
        self.send(*during)
        host.send("evaluate 5", "stop", "record off", "evaluate 1", "trace",
                  'keys "Verimast:Camera" "Packet Number"')
        out = host.sync()
        hud = [l[6:] for l in out if l.startswith("[HUD] ")]
        recorded = times_of(out, "Verimast:Camera", "Packet Number")
        saved = [h.split(" - ", 1)[1] for h in hud if h.startswith("Doroza CGI Saved - ")]
        imported = []
        if saved:
            camera = "Verimast:Imported Camera" + (" %d" % self.imports if self.imports else "")
            self.imports += 1
            host.send('menu "Verimast Importer" "%s"' % saved[-1], 'keys "%s" "Lcl Translation"' % camera)
            imported = times_of(host.sync(), camera, "Lcl Translation", "X")
        return hud, recorded, imported, sorted(os.listdir(folder)), saved[-1] if saved else ""

    def csv_seconds(self, cgi, fps):
        out = subprocess.run([self.verimast, "cgi", "csv", cgi, "--fps", str(fps)], check=True,
                             capture_output=True, text=True).stdout
        return [float(r["seconds"]) for r in csv.DictReader(io.StringIO(out))]


def steps(times):
    t = [float(x) for x in times]
    return [round(b - a, 6) for a, b in zip(t, t[1:])]


def same_keys(name, recorded, imported, count):
    check(len(recorded) == count, "%s: %d recorded keys, want %d" % (name, len(recorded), count))
    check(recorded == imported, "%s: imported keys %s…, recorded %s…" % (name, imported[:4], recorded[:4]))


def csv_agrees(rig, name, cgi, fps, imported):
    seconds = rig.csv_seconds(cgi, fps)
    first = float(imported[0]) if imported else 0
    want = sorted(float(t) - first for t in imported)
    got = sorted(set(seconds))
    # orhost prints ten digits: 10 µs at 86 486 s.
    check(len(got) == len(want) and all(abs(a - b) < 2e-5 for a, b in zip(got, want)),
          "%s: csv seconds %s… against imported keys %s…" % (name, got[:4], want[:4]))


def patch_standing(verimast, work):
    """A take file whose time code stands still from its 31st packet on."""
    stream = os.path.join(work, "moving.bin")
    subprocess.run([verimast, "send", "--file", stream, "--rate", "25", "--count", "80", "--start-tc",
                    "10:00:00:01", "--quiet"], check=True, capture_output=True)
    data = bytearray(open(stream, "rb").read())
    standing = struct.unpack_from("<I", data, 64 * 30 + 8)[0]
    for k in range(30, 80):
        at = 64 * k
        old = struct.unpack_from("<I", data, at + 8)[0]
        checksum = struct.unpack_from("<I", data, at + 60)[0]
        struct.pack_into("<I", data, at + 8, standing)
        # The checksum adds the frame word: it moves as the word does.
        struct.pack_into("<I", data, at + 60, (checksum + standing - old) & 0xFFFFFFFF)
    path = os.path.join(work, "standing.cgi")
    open(path, "wb").write(bytes(data))
    return path


def takes(rig, verimast, work):
    ntsc = 1001 / 30000
    # 29.97 through midnight: the packets after it follow those before it.
    name = "29.97 through midnight"
    hud, recorded, imported, files, cgi = rig.take(
        "ntsc-midnight", "29.97", ["--rate", "29.97", "--tc-rate", "30", "--count", "1", "--start-tc", "23:59:58:00"],
        ["--rate", "29.97", "--tc-rate", "30", "--count", "90", "--start-tc", "23:59:58:01"], 90, 29.97)
    same_keys(name, recorded, imported, 90)
    check(files == ["23_59_58_00.cgi", "23_59_58_00.fbx"], "%s: files %s" % (name, files))
    check(all(abs(s - ntsc) < 2e-5 for s in steps(recorded)), "%s: key steps %s" % (name, sorted(set(steps(recorded)))))
    if recorded:
        check(abs(float(recorded[0]) - (86398 * 30 + 1) * ntsc) < 1e-4, "%s: first key %s" % (name, recorded[0]))
    csv_agrees(rig, name, cgi, 29.97, imported)
    info = subprocess.run([verimast, "cgi", "info", cgi, "--fps", "29.97"], capture_output=True, text=True).stdout
    check("of time code at 29.97 fps" in info, "%s: cgi info %s" % (name, info[:300]))

    # Named 23:59:59:24, first packet 00:00:00:00 of the next day: imported with the same first key.
    name = "named before midnight"
    hud, recorded, imported, files, cgi = rig.take(
        "named-before-midnight", "25", ["--rate", "25", "--count", "1", "--start-tc", "23:59:59:24"],
        ["--rate", "25", "--count", "30", "--start-tc", "00:00:00:00"], 30, 25)
    same_keys(name, recorded, imported, 30)
    check(files == ["23_59_59_24.cgi", "23_59_59_24.fbx"], "%s: files %s" % (name, files))
    check(recorded[:1] == ["0"], "%s: first key %s" % (name, recorded[:1]))

    # A time code that stands still: keys at the packet rate, said once.
    name = "standing time code"
    standing = patch_standing(verimast, work)
    hud, recorded, imported, files, cgi = rig.take(
        "standing", "25", ["--rate", "25", "--count", "1", "--start-tc", "10:00:00:00"],
        ["--rate", "25", "--from", standing], 80, 25)
    same_keys(name, recorded, imported, 80)
    check(all(abs(s - 0.04) < 1e-5 for s in steps(recorded)), "%s: key steps %s" % (name, sorted(set(steps(recorded)))))
    check(hud.count("time code stands still: keys at the packet rate") == 1, "%s: HUD %s" % (name, hud))

    # Repeated and swapped packets at 50 over 25: each packet keyed once, in place.
    for name, fault in (("repeat", "--repeat-every"), ("swap", "--swap-every")):
        hud, recorded, imported, files, cgi = rig.take(
            name, "50", ["--rate", "50", "--tc-rate", "25", "--count", "1", "--start-tc", "10:00:00:00"],
            ["--rate", "50", "--tc-rate", "25", "--count", "100", "--start-tc", "10:00:00:01", fault, "7"], 100, 50)
        same_keys(name, recorded, imported, 100)
        check(all(abs(s - 0.02) < 1e-5 for s in steps(recorded)), "%s: key steps %s" % (name, sorted(set(steps(recorded)))))
        if recorded:
            check(abs(float(recorded[0]) - 36000.04) < 1e-5, "%s: first key %s" % (name, recorded[0]))
        csv_agrees(rig, name, cgi, 50, imported)

    # At 50 over 25 every 9th packet lost, the first of a pair every other time: each
    # packet that came keeps its own time, 36000.04 + 0.02 k for the k-th sent.
    name = "lost packets at 50 over 25"
    hud, recorded, imported, files, cgi = rig.take(
        "lost-50", "50", ["--rate", "50", "--tc-rate", "25", "--count", "1", "--start-tc", "10:00:00:00"],
        ["--rate", "50", "--tc-rate", "25", "--count", "100", "--start-tc", "10:00:00:01", "--skip-every", "9"],
        89, 50)
    same_keys(name, recorded, imported, 89)
    want = [36000.04 + 0.02 * k for k in range(100) if (k + 1) % 9]
    check(len(recorded) == len(want) and all(abs(float(t) - w) < 1e-5 for t, w in zip(recorded, want)),
          "%s: keys %s" % (name, recorded[6:12]))
    csv_agrees(rig, name, cgi, 50, imported)

    # The one packet of frame 24 lost: the take still reads at 25 fps.
    name = "frame 24 lost"
    hud, recorded, imported, files, cgi = rig.take(
        "lost-24", "25", ["--rate", "25", "--count", "1", "--start-tc", "10:00:00:00"],
        ["--rate", "25", "--count", "40", "--start-tc", "10:00:00:01", "--skip-every", "24"], 39, 25)
    same_keys(name, recorded, imported, 39)
    check(files == ["10_00_00_00.cgi", "10_00_00_00.fbx"], "%s: files %s" % (name, files))
    check("36001" in recorded and steps(recorded).count(0.08) == 1,
          "%s: keys %s" % (name, recorded[20:26]))

    # Frame numbers at 29.97: keys at k × 1001/30000 s, named without "_".
    name = "frame numbers at 29.97"
    hud, recorded, imported, files, cgi = rig.take(
        "frames-ntsc", "29.97", ["--rate", "29.97", "--frames", "--count", "40"],
        ["--rate", "29.97", "--frames", "--count", "60"], 60, 29.97)
    same_keys(name, recorded, imported, 60)
    check(files == ["00_00_01_09.cgi", "00_00_01_09.fbx"], "%s: files %s" % (name, files))
    check(all(abs(float(t) - k * ntsc) < 2e-5 for k, t in enumerate(recorded)), "%s: keys %s" % (name, recorded[:4]))
    csv_agrees(rig, name, cgi, 29.97, imported)


def crane_take(rig, rate, tc_rate, relative):
    """A take started half a second into its stream: every crane key lies on a camera key."""
    name = "crane %s over %s%s" % (rate, tc_rate, ", relative time" if relative else "")
    host = rig.host
    folder = os.path.join(rig.work, "crane-%s-%s-%d" % (rate, tc_rate, relative))
    os.makedirs(folder, exist_ok=True)
    host.send("fps %s" % rate, 'set dev "Camera Frame Rate" %s' % rate, 'set dev "Storage Path" "%s"' % folder,
              'set dev "Record Relative Time" %s' % ("true" if relative else "false"),
              'set dev "Camera Crane Presets" "Verimast VX-8 Compact"', "idle",
              'set dev "Active" false', "idle", 'set dev "Active" true', "idle", "evaluate 1")
    host.sync()
    sender = subprocess.Popen([rig.verimast, "send", "--udp", "127.0.0.1:%d" % rig.port, "--rate", str(rate),
                               "--tc-rate", str(tc_rate), "--seconds", "2.5", "--start-tc", "10:00:00:00", "--quiet"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    evaluations = int(round(rate))
    host.send("evaluate %d --rate %s --realtime" % (evaluations // 2, rate), "record on", "play",
              "evaluate %d --rate %s --realtime" % (evaluations, rate), "stop", "record off", "evaluate 1",
              'keys "Verimast:Camera" "Packet Number"', 'keys "Verimast:Model:jointBeams" "Lcl Rotation"')
    out = host.sync()
    sender.wait()
    camera = set(times_of(out, "Verimast:Camera", "Packet Number"))
    crane = times_of(out, "Verimast:Model:jointBeams", "Lcl Rotation", "X")
    check(len(crane) >= evaluations // 3, "%s: crane keys of the take: %s" % (name, crane[:5]))
    off = [t for t in crane if t not in camera]
    check(not off, "%s: %d of %d crane keys on no camera key: %s" % (name, len(off), len(crane), off[:5]))
    host.send('set dev "Record Relative Time" false')


def early_restart(rig, verimast, work):
    """A sender started again 30 packets into its run, then losing every third packet."""
    host = rig.host
    first = os.path.join(work, "first.bin")
    second = os.path.join(work, "second.bin")
    subprocess.run([verimast, "send", "--file", first, "--count", "30", "--quiet"], check=True)
    subprocess.run([verimast, "send", "--file", second, "--count", "60", "--skip-every", "3", "--quiet"], check=True)
    host.send('set dev "Active" false', "idle", 'set dev "Active" true', "idle", "evaluate 1")
    host.sync()
    crane = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)

    def stream(path):
        data = open(path, "rb").read()
        for n in range(len(data) // 64):
            crane.sendto(data[64 * n:64 * (n + 1)], ("127.0.0.1", rig.port))
            if n % 5 == 4:
                host.send("evaluate 1 --rate 25")
                host.sync()
        host.send("evaluate 1 --rate 25")
        host.sync()

    for when in ("after an early restart", "after \"Clear Stats\" and an early restart"):
        stream(first)
        stream(second)
        host.send('get dev "Lost Packets"')
        # Numbers 3, 6, … 57 of the second run never came (60, the last, nothing after it tells).
        lost = value(host.sync(), 'dev "Lost Packets"')
        check(lost == "19", "Lost Packets %s: %s, want 19" % (when, lost))
        host.send('action dev "Clear Stats"', "evaluate 1")
        host.sync()


def delayed_stream(rig, name, rate, fps, frames):
    """A stream of 60 packets at `rate` a second made by the simulator, and the
    device live again at `fps` with a delay of `frames`."""
    path = os.path.join(rig.work, name)
    subprocess.run([rig.verimast, "send", "--file", path, "--rate", str(rate), "--count", "60", "--quiet"], check=True)
    rig.host.send('set dev "Active" false', "idle", 'set dev "Camera Frame Rate" %s' % fps,
                  'set dev "Tracking Delay" %d' % frames, 'set dev "Active" true', "idle", "evaluate 1")
    rig.host.sync()
    return open(path, "rb").read()


def tracking_delay(rig):
    """60 packets a second under a 24 fps camera, 2 frames behind: 5 packets."""
    host = rig.host
    data = delayed_stream(rig, "sixty.bin", 60, 24, 2)
    crane = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    behind = []
    for n in range(60):
        crane.sendto(data[64 * n:64 * (n + 1)], ("127.0.0.1", rig.port))
        host.send("evaluate 1 --rate 60", 'get "Verimast:Camera" "Packet Number"')
        shown = value(host.sync(), 'Verimast:Camera "Packet Number"')
        if n >= 40:
            behind.append(n + 1 - int(float(shown)))
    check(set(behind) == {5}, "packets behind the newest at 2 frames of 24 fps over 60 packets/s: %s" % behind)
    # The stream stops: the shown sample stays.
    host.send("evaluate 30 --rate 10 --realtime", 'get "Verimast:Camera" "Packet Number"')
    shown = value(host.sync(), 'Verimast:Camera "Packet Number"')
    check(shown and int(float(shown)) == 55, "after the stream stopped the camera shows packet %s, want 55" % shown)

    # Bursts of 5 packets an evaluation at 25 a second, 3 frames of 25 fps behind: 3 packets.
    data = delayed_stream(rig, "bursts.bin", 25, 25, 3)
    behind = []
    for burst in range(12):
        for n in range(5 * burst, 5 * burst + 5):
            crane.sendto(data[64 * n:64 * (n + 1)], ("127.0.0.1", rig.port))
        host.send("evaluate 1 --rate 5", 'get "Verimast:Camera" "Packet Number"')
        shown = value(host.sync(), 'Verimast:Camera "Packet Number"')
        if burst >= 6:
            behind.append(5 * burst + 5 - int(float(shown)))
    check(set(behind) == {3}, "packets behind the newest at 3 frames in bursts of 5: %s" % behind)
    host.send('set dev "Tracking Delay" 0', "evaluate 1")
    host.sync()


def main():
    orhost, plugins, verimast = sys.argv[1:4]
    work = tempfile.TemporaryDirectory()
    rig = Rig(orhost, plugins, verimast, work.name)
    takes(rig, verimast, work.name)
    for rate, tc_rate, relative in ((50, 25, False), (60, 24, False), (30, 25, False), (25, 30, False),
                                    (29.97, 30, True)):
        crane_take(rig, rate, tc_rate, relative)
    early_restart(rig, verimast, work.name)
    tracking_delay(rig)
    status, rest = rig.host.close()
    check(status == 0, "orhost exit status %d: %s" % (status, rest))
    if FAILURES:
        sys.exit("%d failures" % len(FAILURES))
    print("takes at 29.97 through midnight, standing, repeated, swapped, lost, frame numbers and crane keys "
          "recorded and imported alike; lost packets and the tracking delay as the packets tell")


if __name__ == "__main__":
    main()
