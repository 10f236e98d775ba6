#!/usr/bin/env python3
"""Datagrams no crane sends, as a user meets them: the simulator puts empty
and oversize datagrams between its packets, orhost evaluates the device at
25 Hz in real time. Every packet reaches the live camera as it arrives, the
junk is counted as missed syncs, and nothing of it is framed.

usage: junk_datagrams_orhost.py ORHOST PLUGIN_DIR VERIMAST
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from take_end_to_end import FAILURES, Host, check, free_udp_port, udp_device  # noqa: E402

PACKETS = 100  # four seconds at 25 packets/s


def value(lines, prefix):
    for line in lines:
        if line.startswith(prefix + " = "):
            return line[len(prefix) + 3:]
    return None


def main():
    orhost, plugins, verimast = sys.argv[1:4]
    work = tempfile.TemporaryDirectory()
    port = free_udp_port()
    host = Host(orhost, plugins, os.path.join(work.name, "config"))
    host.send("fps 25", *udp_device(port), "evaluate 1")
    host.sync()

    def counters():
        host.send('get dev "Complete Packets"', 'get dev "Total Missed Syncs"', 'get dev "Total Chars Read"')
        out = host.sync()
        return [int(value(out, 'dev "%s"' % name) or -1)
                for name in ("Complete Packets", "Total Missed Syncs", "Total Chars Read")]

    # (what, simulator options, junk datagrams it sends)
    cases = [
        ("four empty datagrams before each packet", ["--empty-before", "4"], 4 * PACKETS),
        ("an oversize datagram after each packet", ["--oversize-every", "1"], PACKETS),
        ("an empty datagram before each packet, an oversize one after every other",
         ["--empty-before", "1", "--oversize-every", "2"], PACKETS + PACKETS // 2),
    ]
    for what, options, junk in cases:
        complete0, missed0, chars0 = counters()
        # A little longer than the sender takes: the host keeps evaluating as the packets come.
        host.send("evaluate %d --rate 25 --realtime" % (PACKETS + 25))
        sent = subprocess.run([verimast, "send", "--udp", "127.0.0.1:%d" % port, "--rate", "25",
                               "--count", str(PACKETS), "--quiet"] + options,
                              check=True, capture_output=True, text=True).stdout
        check(("sent %d packets" % PACKETS) in sent, "%s: the sender's count: %s" % (what, sent))
        # The sender is done: the packets are all there, so one evaluation brings the newest.
        host.send('get "Verimast:Camera" "Packet Number"')
        out = host.sync()
        number = value(out, 'Verimast:Camera "Packet Number"')
        check(number == str(PACKETS), "%s: the live camera shows packet %s of %d" % (what, number, PACKETS))
        complete, missed, chars = counters()
        check(complete - complete0 == PACKETS, "%s: %d complete packets" % (what, complete - complete0))
        check(missed - missed0 == junk, "%s: %d missed syncs for %d junk datagrams" % (what, missed - missed0, junk))
        check(chars - chars0 == 64 * PACKETS, "%s: %d bytes framed" % (what, chars - chars0))

    status, rest = host.close()
    check(status == 0, "orhost exit status %d: %s" % (status, rest))
    if FAILURES:
        sys.exit("%d failures" % len(FAILURES))
    print("empty and oversize datagrams between %d packets: every packet arrived in time, the junk counted"
          % PACKETS)


if __name__ == "__main__":
    main()
