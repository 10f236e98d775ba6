#!/usr/bin/env python3
"""The live view as a user meets it: orhost with the plug-in, the crane
simulator's packets over loopback UDP at 25 a second, one an evaluation.
With a "Tracking Delay" of 3 frames at 25 frames a second the camera shows
the sample sent 3 packets before the newest, and back at 0 the newest. Two
packets the network "lost" show as "Lost Packets"; "Clear Stats" shows 0
from then on, and counts the next gap.

usage: live_view_orhost.py ORHOST PLUGIN_DIR VERIMAST
"""
import os
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from take_end_to_end import FAILURES, Host, check, free_udp_port, udp_device  # noqa: E402

PACKETS = 40
LOST = (20, 21)  # packets the crane sends and the network loses (numbered from 1)


def value(lines, key):
    found = [l[len(key) + 3:] for l in lines if l.startswith(key + " = ")]
    return found[-1] if found else ""


def main():
    orhost, plugins, verimast = sys.argv[1:4]
    work = tempfile.TemporaryDirectory()
    stream = os.path.join(work.name, "stream.bin")
    subprocess.run([verimast, "send", "--file", stream, "--count", str(PACKETS + 4), "--rate", "25", "--quiet"],
                   check=True, capture_output=True)
    data = open(stream, "rb").read()
    port = free_udp_port()
    host = Host(orhost, plugins, os.path.join(work.name, "config"))
    host.send(*udp_device(port, 'set dev "Camera Frame Rate" 25', 'set dev "Tracking Delay" 3'))
    host.sync()
    crane = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    camera = '"Verimast:Camera"'
    for n in range(PACKETS):
        if n + 1 in LOST:
            continue
        crane.sendto(data[64 * n:64 * (n + 1)], ("127.0.0.1", port))
        host.send("evaluate 1 --rate 25")
        host.sync()
    host.send('get dev "Complete Packets"', 'get dev "Lost Packets"',
              "get %s \"Packet Number\"" % camera, "get %s \"TimeCode\"" % camera)
    delayed = host.sync()
    host.send('set dev "Tracking Delay" 0', "evaluate 1 --rate 25",
              "get %s \"Packet Number\"" % camera, "get %s \"TimeCode\"" % camera)
    newest = host.sync()
    check(value(delayed, 'dev "Complete Packets"') == str(PACKETS - len(LOST)), "packets arrived: %s" % delayed)
    check(value(delayed, 'dev "Lost Packets"') == str(len(LOST)), "lost packets: %s" % delayed)
    numbers = [value(out, 'Verimast:Camera "Packet Number"') for out in (delayed, newest)]
    check(all(numbers) and float(numbers[1]) - float(numbers[0]) == 3,
          "the delayed camera shows packet %s, the newest is %s" % tuple(numbers))

    def frames(out):
        h, m, s, f = (float(x) for x in value(out, 'Verimast:Camera "TimeCode"').split())
        return ((h * 60 + m) * 60 + s) * 25 + f
    check(frames(newest) - frames(delayed) == 3, "time codes: %s, %s" % (delayed, newest))

    host.send('action dev "Clear Stats"', "evaluate 2 --rate 25", 'get dev "Total Chars Read"',
              'get dev "Complete Packets"', 'get dev "Lost Packets"')
    cleared = host.sync()
    check([value(cleared, 'dev "%s"' % k) for k in ("Total Chars Read", "Complete Packets", "Lost Packets")] ==
          ["0", "0", "0"], "after \"Clear Stats\": %s" % cleared)
    # The last of the stream, three packets after the one before it: those three are lost.
    crane.sendto(data[64 * (PACKETS + 3):], ("127.0.0.1", port))
    host.send("evaluate 1 --rate 25", 'get dev "Complete Packets"', 'get dev "Lost Packets"')
    after = host.sync()
    check(value(after, 'dev "Complete Packets"') == "1" and value(after, 'dev "Lost Packets"') == "3",
          "counted from \"Clear Stats\": %s" % after)
    status, rest = host.close()
    check(status == 0, "orhost exit status %d: %s" % (status, rest))
    if FAILURES:
        sys.exit("%d failures" % len(FAILURES))
    print("with 3 frames of delay the camera showed packet %s, 3 before the newest %s; cleared statistics count "
          "from 0" % tuple(numbers))


if __name__ == "__main__":
    main()
