#!/usr/bin/env python3
"""verimast send -> verimast bridge -> FreeD and OpenTrackIO receivers, over loopback.

The simulator's stream is also written to a file (the simulator is the same
for the same options), and this test decodes those wire packets itself; the
bridge's outputs are decoded here byte by byte (FreeD D1, the OpenTrackIO
header, JSON or CBOR) with nothing of the encoder's, and every OpenTrackIO
sample is validated against the protocol's published schema.

Usage: bridge_end_to_end.py VERIMAST SCHEMA.json
"""
import json
import math
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

import jsonschema

VERIMAST, SCHEMA_PATH = sys.argv[1], sys.argv[2]
SCHEMA = json.load(open(SCHEMA_PATH))
FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print("FAIL:", what, file=sys.stderr)
    return ok


def free_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


# ---- The crane's wire packets, as the simulator wrote them to a file.
def wire_packets(path):
    data = open(path, "rb").read()
    assert len(data) % 64 == 0, "the simulator's file holds whole packets"
    packets = []
    for at in range(0, len(data), 64):
        p = data[at:at + 64]
        assert p[0:4] == b"\xa5\x5a\x7a\x7f"
        word = lambda o: struct.unpack_from("<I", p, o)[0]
        flt = lambda o: struct.unpack_from("<f", p, o)[0]
        frame = word(8)
        packets.append({
            "number": word(4),
            "tc": ((frame >> 17) & 31, (frame >> 11) & 63, (frame >> 5) & 63, frame & 31) if frame >> 31 else None,
            "x": flt(16), "y": flt(20), "z": flt(24),
            "pan": flt(28), "tilt": flt(32), "roll": flt(36),
            "zoom": flt(40), "focus": flt(44), "iris": flt(48),
        })
    return packets


def lens_of(p, ranges):
    """Focal length mm, focus distance m, f-number, and the raw travels (None when calibrated)."""
    def rule(raw, lo_hi):
        if raw < 0:
            return -raw, None
        lo, hi = lo_hi
        return (hi - lo) * raw * f32(0.01) + lo, raw / 100.0
    # The link keeps the reciprocal of the wire's focus word, in single precision.
    focus = f32(1.0 / p["focus"]) if p["focus"] != 0 else 0.0
    zoom, zt = rule(p["zoom"], ranges["zoom"])
    dist, ft = rule(focus, ranges["focus"])
    stop, it = rule(p["iris"], ranges["iris"])
    return zoom, dist, stop, zt, ft, it


# ---- FreeD D1: 29 bytes, big-endian.
def s24(b):
    v = b[0] << 16 | b[1] << 8 | b[2]
    return v - (1 << 24) if v & 0x800000 else v


def u24(b):
    return b[0] << 16 | b[1] << 8 | b[2]


def decode_freed(m):
    return {
        "type": m[0], "camera": m[1],
        "pan": s24(m[2:5]) / 32768.0, "tilt": s24(m[5:8]) / 32768.0, "roll": s24(m[8:11]) / 32768.0,
        "x": s24(m[11:14]) / 64.0, "y": s24(m[14:17]) / 64.0, "z": s24(m[17:20]) / 64.0,  # mm
        "zoom": u24(m[20:23]), "focus": u24(m[23:26]), "spare": m[26:28],
        "checksum_ok": (0x40 - sum(m[0:28])) % 256 == m[28],
    }


# ---- OpenTrackIO: the 16-byte header, Fletcher-16, CBOR.
def fletcher16(data):
    s1 = s2 = 0
    for b in data:
        s1 = (s1 + b) % 256
        s2 = (s2 + s1) % 256
    return s2 << 8 | s1


def cbor_decode(data):
    def item(at):
        head = data[at]
        major, info = head >> 5, head & 31
        at += 1
        if major == 7:
            if info == 20: return False, at
            if info == 21: return True, at
            if info == 22: return None, at
            if info == 25: return struct.unpack(">e", data[at:at + 2])[0], at + 2
            if info == 26: return struct.unpack(">f", data[at:at + 4])[0], at + 4
            if info == 27: return struct.unpack(">d", data[at:at + 8])[0], at + 8
            raise ValueError("CBOR simple %d" % info)
        if info < 24:
            n = info
        elif info in (24, 25, 26, 27):
            size = 1 << (info - 24)
            n = int.from_bytes(data[at:at + size], "big")
            at += size
        elif info == 31:
            n = None  # indefinite
        else:
            raise ValueError("CBOR head %02x" % head)
        if major == 0: return n, at
        if major == 1: return -1 - n, at
        if major in (2, 3):
            raw = data[at:at + n]
            return (raw.decode() if major == 3 else raw), at + n
        if major == 4:
            out = []
            while (n is None and data[at] != 0xFF) or (n is not None and len(out) < n):
                v, at = item(at)
                out.append(v)
            return out, at + (1 if n is None else 0)
        if major == 5:
            out, count = {}, 0
            while (n is None and data[at] != 0xFF) or (n is not None and count < n):
                k, at = item(at)
                out[k], at = item(at)
                count += 1
            return out, at + (1 if n is None else 0)
        raise ValueError("CBOR major %d" % major)
    value, end = item(0)
    assert end == len(data), "CBOR: %d bytes after the document" % (len(data) - end)
    return value


def reassemble(datagrams, encoding):
    """Documents in arrival order, each once; header checks recorded as failures."""
    pending, docs = {}, []
    for d in datagrams:
        if not check(len(d) >= 16 and d[0:4] == b"OTrk" and d[4] == 0, "OpenTrackIO header magic"):
            continue
        check(d[5] == encoding, "encoding byte %d, not %d" % (d[5], encoding))
        seq = d[6] << 8 | d[7]
        offset = int.from_bytes(d[8:12], "big")
        last = bool(d[12] & 0x80)
        length = (d[12] & 0x7F) << 8 | d[13]
        check(length == len(d) - 16, "payload length %d of %d" % (length, len(d) - 16))
        check(fletcher16(d[0:14] + d[16:]) == (d[14] << 8 | d[15]), "Fletcher-16 of message %d" % seq)
        parts = pending.setdefault(seq, {})
        parts[offset] = d[16:]
        if last:
            payload, at = b"", 0
            while at in parts:
                payload += parts[at]
                at += len(parts[at])
            del pending[seq]
            docs.append((seq, payload))
    check(not pending, "segments without their last: %s" % list(pending))
    out = []
    for seq, payload in docs:
        out.append((seq, cbor_decode(payload) if encoding == 2 else json.loads(payload)))
    return out


class Receiver:
    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.got, self.stop = [], False
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        while not self.stop:
            try:
                self.got.append(self.sock.recv(65536))
            except socket.timeout:
                pass

    def close(self):
        self.stop = True
        self.thread.join()
        self.sock.close()


def start_bridge(args, work, name):
    out, err = open(os.path.join(work, name + ".out"), "w+"), open(os.path.join(work, name + ".err"), "w+")
    proc = subprocess.Popen([VERIMAST, "bridge"] + args, stdout=out, stderr=err)
    for _ in range(200):
        err.seek(0)
        if "bridging" in err.read():
            return proc, out, err
        if proc.poll() is not None:
            break
        time.sleep(0.05)
    err.seek(0)
    raise SystemExit("bridge did not start: " + err.read())


def stop_bridge(proc, out, err):
    time.sleep(0.4)  # the last datagrams through the bridge
    proc.send_signal(signal.SIGINT)
    code = proc.wait(timeout=10)
    out.seek(0)
    err.seek(0)
    return code, out.read(), err.read()


def run_case(name, send_args, bridge_args, ranges, encoding, camera, sample_rate, tc_rate, prefix_allowed):
    print("--", name)
    work = tempfile.mkdtemp(prefix="bridge-")
    wire_file = os.path.join(work, "stream.bin")
    subprocess.run([VERIMAST, "send", "--file", wire_file, "--quiet"] + send_args, check=True,
                   stdout=subprocess.DEVNULL)
    packets = wire_packets(wire_file)
    freed_rx, otio_rx = Receiver(), Receiver()
    inport = free_port()
    proc, out, err = start_bridge(["--udp", str(inport), "--freed", "127.0.0.1:%d" % freed_rx.port,
                                   "--opentrackio", "127.0.0.1:%d" % otio_rx.port] + bridge_args, work, name)
    subprocess.run([VERIMAST, "send", "--udp", "127.0.0.1:%d" % inport, "--quiet"] + send_args, check=True,
                   stdout=subprocess.DEVNULL)
    code, stdout, stderr = stop_bridge(proc, out, err)
    freed_rx.close()
    otio_rx.close()
    check(code == 0, "%s: Ctrl-C exit %s: %s" % (name, code, stderr))
    last = stdout.strip().splitlines()[-1] if stdout.strip() else ""
    n = len(packets)
    check(("%d samples" % n) in last and ("%d sent, 0 failed" % n) in last, "%s: live line %r" % (name, last))

    # FreeD: every sample once, in order.
    check(len(freed_rx.got) == n, "%s: %d FreeD messages for %d samples" % (name, len(freed_rx.got), n))
    for k, (m, p) in enumerate(zip(freed_rx.got, packets)):
        if not check(len(m) == 29, "%s: FreeD message %d is %d bytes" % (name, k, len(m))):
            continue
        f = decode_freed(m)
        zoom, dist, stop, _, _, _ = lens_of(p, ranges)
        ok = (f["type"] == 0xD1 and f["camera"] == camera and f["checksum_ok"] and f["spare"] == b"\0\0"
              # the crane's senses: pan to the right positive, as FreeD's
              and abs(f["pan"] - p["pan"]) <= 0.5 / 32768 and abs(f["tilt"] - p["tilt"]) <= 0.5 / 32768
              and abs(f["roll"] - p["roll"]) <= 0.5 / 32768
              # X to the right (-crane y), Y forward (crane x), Z up; mm to 1/64
              and abs(f["x"] - (-p["y"] * 1000)) <= 0.5 / 64 + 1e-9 and abs(f["y"] - p["x"] * 1000) <= 0.5 / 64 + 1e-9
              and abs(f["z"] - p["z"] * 1000) <= 0.5 / 64 + 1e-9
              and abs(f["zoom"] - zoom * 1000) <= 0.5 + 1e-3 and abs(f["focus"] - dist * 1000) <= 0.5 + 1e-3)
        if not check(ok, "%s: FreeD message %d: %s against %s" % (name, k, f, p)):
            break

    # OpenTrackIO: every sample once, valid, with the crane's time code and rate.
    docs = reassemble(otio_rx.got, encoding)
    check(len(docs) == n, "%s: %d OpenTrackIO samples for %d" % (name, len(docs), n))
    sources, samples, statics, no_tc, no_rate = set(), set(), [], [], []
    for k, ((seq, d), p) in enumerate(zip(docs, packets)):
        try:
            jsonschema.validate(d, SCHEMA)
        except jsonschema.ValidationError as e:
            check(False, "%s: sample %d not valid: %s" % (name, k, e.message))
            break
        t = d["timing"]
        check(d["protocol"]["name"] == "OpenTrackIO" and d["protocol"]["version"][0:2] == [1, 0], "protocol")
        check(t["mode"] == "external", "timing mode")
        check(t["sequenceNumber"] == k and seq == k & 0xFFFF, "%s: sequence %d/%d at %d" % (name, t["sequenceNumber"],
                                                                                           seq, k))
        sources.add(d["sourceId"])
        samples.add(d["sampleId"])
        check(d["sourceNumber"] == 1, "source number")
        if "timecode" in t:
            tc = t["timecode"]
            check((tc["hours"], tc["minutes"], tc["seconds"], tc["frames"]) == p["tc"],
                  "%s: time code %s, sent %s" % (name, tc, p["tc"]))
            check(tc["frameRate"] == tc_rate, "%s: time-code rate %s" % (name, tc["frameRate"]))
        else:
            no_tc.append(k)
        if "sampleRate" in t:
            check(t["sampleRate"] == sample_rate, "%s: sample rate %s at %d" % (name, t["sampleRate"], k))
        else:
            no_rate.append(k)
        cam = d["transforms"][0]
        check(cam["id"] == "Camera", "transform id")
        tr, rot = cam["translation"], cam["rotation"]
        ok = (abs(tr["x"] + p["y"]) < 1e-9 and abs(tr["y"] - p["x"]) < 1e-9 and abs(tr["z"] - p["z"]) < 1e-9
              # right-hand rule about Z: the crane's pan to the right is negative here
              and abs(rot["pan"] + p["pan"]) < 1e-9 and abs(rot["tilt"] - p["tilt"]) < 1e-9
              and abs(rot["roll"] - p["roll"]) < 1e-9)
        check(ok, "%s: transform %d: %s against %s" % (name, k, cam, p))
        zoom, dist, stop, zt, ft, it = lens_of(p, ranges)
        lens = d["lens"]
        ok = (abs(lens["pinholeFocalLength"] - zoom) < 1e-4 and abs(lens["focusDistance"] - dist) < 1e-5
              and abs(lens["fStop"] - stop) < 1e-5)
        enc = lens.get("encoders", {})
        for key, travel in (("zoom", zt), ("focus", None if ft is None else 1 - ft), ("iris", it)):
            ok = ok and (key not in enc if travel is None else abs(enc[key] - travel) < 1e-5)
        check(ok, "%s: lens %d: %s against %s" % (name, k, lens, (zoom, dist, stop, zt, ft, it)))
        if "static" in d:
            statics.append(k)
            st = d["static"]
            check(st["tracker"] == {"make": "Verimast", "model": "VX-8"}, "static tracker %s" % st["tracker"])
            check(st["camera"]["activeSensorPhysicalDimensions"] == {"width": 36, "height": 24}, "sensor")
    check(len(sources) == 1, "%s: one source id, not %d" % (name, len(sources)))
    check(len(samples) == n, "%s: a fresh sample id each sample" % name)
    # Time code and sample rate may wait for the first second of the stream, never longer.
    for what, missing in (("time code", no_tc), ("sample rate", no_rate)):
        check(missing == list(range(len(missing))) and len(missing) <= prefix_allowed,
              "%s: %s missing at %s" % (name, what, missing[:10] + ["..."] if len(missing) > 10 else missing))
    # Static once a second, at the first sample too.
    rate = sample_rate["num"] / sample_rate["denom"]
    gaps = [b - a for a, b in zip(statics, statics[1:])]
    check(statics[:1] == [0] and gaps and all(0.5 * rate <= g <= 1.5 * rate for g in gaps),
          "%s: static at %s" % (name, statics))


def expect_usage(args, want, what):
    r = subprocess.run([VERIMAST, "bridge"] + args, capture_output=True, text=True, timeout=10)
    lines = r.stderr.strip().splitlines()
    check(r.returncode == want and len(lines) == 1 and lines[0].startswith("verimast bridge: "),
          "%s: exit %d, said %r" % (what, r.returncode, r.stderr))
    return lines[0] if lines else ""


def unreachable_case():
    print("-- unreachable")
    work = tempfile.mkdtemp(prefix="bridge-")
    closed = free_port()  # nothing listens there
    inport = free_port()
    proc, out, err = start_bridge(["--udp", str(inport), "--freed", "127.0.0.1:%d" % closed], work, "unreachable")
    subprocess.run([VERIMAST, "send", "--udp", "127.0.0.1:%d" % inport, "--rate", "100", "--count", "60", "--quiet"],
                   check=True, stdout=subprocess.DEVNULL)
    code, stdout, stderr = stop_bridge(proc, out, err)
    said = [l for l in stderr.splitlines() if not l.startswith("bridging")]
    check(code == 0, "unreachable: exit %d" % code)
    check(len(said) == 1 and ("127.0.0.1:%d" % closed) in said[0] and "refused" in said[0].lower(),
          "unreachable: said %r" % said)
    last = stdout.strip().splitlines()[-1]
    failed = int(last.split(" failed")[0].rsplit(" ", 1)[1])
    check(failed > 0, "unreachable: failures counted: %r" % last)


def main():
    # 50 samples a second under a 25 fps time code, calibrated lens, both rates counted from the
    # time code: its rate once a second turned over (sample 42), the sample rate once a whole
    # second of it went by (sample 92).
    calibrated = {"zoom": (0, 100), "focus": (0, 100), "iris": (0, 100)}
    run_case("json", ["--rate", "50", "--tc-rate", "25", "--count", "200", "--start-tc", "01:02:03:04"],
             ["--sensor", "36", "24", "--crane", "VX-8", "--freed-camera", "7"], calibrated, 1, 7,
             {"num": 50, "denom": 1}, {"num": 25, "denom": 1}, 92)
    # 29.97 with raw lens readings through the ranges, as CBOR.
    raw = {"zoom": (24, 70), "focus": (0.5, 10), "iris": (1.4, 22)}
    run_case("cbor", ["--rate", "29.97", "--tc-rate", "30", "--count", "90", "--raw-lens"],
             ["--cbor", "--rate", "29.97", "--zoom-range", "24", "70", "--focus-range", "0.5:10", "--iris-range", "1.4",
              "22", "--sensor", "36", "24", "--crane", "VX-8"], raw, 2, 1,
             {"num": 30000, "denom": 1001}, {"num": 30000, "denom": 1001}, 0)
    unreachable_case()

    print("-- usage")
    expect_usage([], 2, "no output")
    expect_usage(["--freed", "127.0.0.1:5000", "--freed", "127.0.0.1:5001"], 2, "FreeD named twice")
    expect_usage(["--opentrackio", "5000", "--opentrackio", "5001"], 2, "OpenTrackIO named twice")
    expect_usage(["--freed", "127.0.0.1:5000", "--opentrackio", "127.0.0.1:5000"], 2, "one port for both")
    for n in ("0", "201", "x"):
        expect_usage(["--opentrackio", "--source-number", n], 2, "source number " + n)
    for to in ("127.0.0.1:0", "127.0.0.1:65536", "70000", "127.0.0.1:"):
        expect_usage(["--freed", to], 2, "FreeD port " + to)
        expect_usage(["--opentrackio", to], 2, "OpenTrackIO port " + to)
    expect_usage(["--cbor"], 2, "--cbor without --opentrackio")
    expect_usage(["--freed", "5000", "--zoom-range", "24"], 2, "a range of one number")
    r = subprocess.run([VERIMAST, "bridge", "--help"], capture_output=True, text=True)
    check(r.returncode == 0 and r.stdout.startswith("usage: verimast bridge"), "bridge --help")

    if FAILURES:
        print("%d failures" % len(FAILURES), file=sys.stderr)
        return 1
    print("bridge end to end: all good")
    return 0


if __name__ == "__main__":
    sys.exit(main())
