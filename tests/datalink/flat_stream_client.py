#!/usr/bin/env python3
"""A client in another language: loads the tracker library with ctypes, streams
over loopback UDP through the four flat functions, and reads the mapped sample
by its byte offsets."""
import ctypes
import socket
import struct
import sys
import time

SYNC = bytes([0xA5, 0x5A, 0x7A, 0x7F])


def f2u(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def wire_packet(number, frame_word, x, y, z, pan, tilt, roll, zoom, focus, iris, track):
    words = [0] * 16
    words[1] = number
    words[2] = frame_word
    words[4:13] = [f2u(v) for v in (x, y, z, pan, tilt, roll, zoom, focus, iris)]
    words[14] = f2u(track)
    words[15] = (sum(words[2:15]) - words[1]) & 0xFFFFFFFF
    return SYNC + struct.pack("<15I", *words[1:])


def time_code(h, m, s, f):
    return 0x80000000 | h << 17 | m << 11 | s << 5 | f


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main(library_path):
    lib = ctypes.CDLL(library_path)
    lib.StartStream.argtypes = [ctypes.c_bool, ctypes.c_int]
    lib.StartStream.restype = ctypes.c_int
    lib.StopStream.restype = ctypes.c_int
    lib.MapPacket.restype = ctypes.c_void_p
    lib.UnMapPacket.restype = None

    assert lib.MapPacket() is None, "MapPacket without a stream must be null"
    port = free_port()
    assert lib.StartStream(True, port) == 1, "StartStream on a free UDP port failed"

    tx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    address = None
    for n in range(1, 6):
        packet = wire_packet(n, time_code(10, 20, 30, n), 1.0, 2.0, 3.0, 10.0, 20.0, 30.0,
                             -35.0, 4.0, 2.8, 1.25 * n)
        tx.sendto(packet, ("127.0.0.1", port))
        time.sleep(0.005)
        address = lib.MapPacket()
        assert address, "MapPacket returned null while streaming"
    raw = ctypes.string_at(address, 116)

    focus, zoom = struct.unpack_from("<2f", raw, 0)
    position = struct.unpack_from("<3f", raw, 8)
    rotation = struct.unpack_from("<3f", raw, 20)
    raw_pan, raw_tilt, raw_roll, iris, track, _fov, number = struct.unpack_from("<7f", raw, 60)
    hours, minutes, seconds, frames = struct.unpack_from("<4I", raw, 88)
    zoom_cal, focus_cal, iris_cal, has_tc, camera_on, running = struct.unpack_from("<6?", raw, 108)

    checks = [
        ("packetNumber", number, 5.0),
        ("time code", (hours, minutes, seconds, frames), (10, 20, 30, 5)),
        ("hasTimeCode", has_tc, True),
        ("position (y, z, x)", position, (2.0, 3.0, 1.0)),
        ("rotation", rotation, (10.0, 20.0, 30.0)),
        ("raw angles", (raw_pan, raw_tilt, raw_roll), (10.0, 20.0, 30.0)),
        ("zoom", zoom, -35.0),
        ("focus reciprocal", focus, 0.25),
        ("iris", round(iris, 5), 2.8),
        ("track", track, 6.25),
        ("calibration flags", (zoom_cal, focus_cal, iris_cal), (True, False, False)),
        ("cameraOn/running", (camera_on, running), (False, False)),
    ]
    failed = [(name, got, want) for name, got, want in checks if got != want]
    assert lib.MapPacket() == address, "MapPacket must return the same address"
    lib.UnMapPacket()
    assert lib.StopStream() == 1
    assert lib.MapPacket() is None, "MapPacket after StopStream must be null"
    for name, got, want in failed:
        print(f"FAIL {name}: got {got}, want {want}")
    if failed:
        return 1
    print(f"flat stream client: {len(checks)} fields read over UDP port {port}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} LIBRARY   (the tracker library, e.g. build/lib/plugins/libverimast_tracker.so)",
              file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
