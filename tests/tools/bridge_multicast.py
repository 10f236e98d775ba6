#!/usr/bin/env python3
"""verimast bridge --opentrackio without a host: the protocol's group, port and TTL.

Multicast only inside a network namespace this test makes itself (its own
loopback, nothing else): the test runs itself again under `unshare --net`,
and is skipped (exit 77) where no namespace can be made.

Usage: bridge_multicast.py VERIMAST
"""
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time

SKIP = 77
VERIMAST = sys.argv[1]
IP_RECVTTL = getattr(socket, "IP_RECVTTL", 12)  # Linux's value where Python lacks the name


def inside():
    for cmd in (["ip", "link", "set", "lo", "up"], ["ip", "link", "set", "lo", "multicast", "on"],
                ["ip", "route", "add", "224.0.0.0/4", "dev", "lo"]):
        subprocess.run(cmd, check=True)
    group, port = "239.135.1.7", 55555
    rx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    rx.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    rx.bind(("0.0.0.0", port))
    rx.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                  socket.inet_aton(group) + socket.inet_aton("127.0.0.1"))
    rx.setsockopt(socket.IPPROTO_IP, IP_RECVTTL, 1)
    rx.settimeout(5)
    bridge = subprocess.Popen([VERIMAST, "bridge", "--udp", "15246", "--opentrackio", "--source-number", "7"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    time.sleep(0.5)
    subprocess.run([VERIMAST, "send", "--udp", "127.0.0.1:15246", "--rate", "100", "--count", "20", "--quiet"],
                   check=True, stdout=subprocess.DEVNULL)
    got, ttls = 0, set()
    try:
        while got < 20:
            data, anc, _, (sender, _) = rx.recvmsg(65536, socket.CMSG_SPACE(4))
            if data[:4] == b"OTrk":
                got += 1
            for level, kind, value in anc:
                if level == socket.IPPROTO_IP and kind == socket.IP_TTL:
                    ttls.add(struct.unpack("i", value[:4])[0])
    except socket.timeout:
        pass
    bridge.send_signal(signal.SIGINT)
    code = bridge.wait(timeout=10)
    problems = []
    if got != 20:
        problems.append("%d of 20 samples reached %s:%d" % (got, group, port))
    if ttls != {1}:
        problems.append("multicast TTL %s, not 1" % sorted(ttls))
    if code != 0:
        problems.append("bridge exit %d: %s" % (code, bridge.stderr.read()))
    for p in problems:
        print("FAIL:", p, file=sys.stderr)
    return 1 if problems else 0


def main():
    if len(sys.argv) > 2 and sys.argv[2] == "--inside":
        return inside()
    if not shutil.which("unshare") or not shutil.which("ip"):
        print("skipped: no unshare or ip here")
        return SKIP
    probe = subprocess.run(["unshare", "--net", "--map-root-user", "true"], capture_output=True)
    if probe.returncode != 0:
        print("skipped: no network namespace can be made here")
        return SKIP
    r = subprocess.run(["unshare", "--net", "--map-root-user", sys.executable, os.path.abspath(__file__), VERIMAST,
                        "--inside"])
    if r.returncode == 0:
        print("bridge multicast: all good")
    return r.returncode


if __name__ == "__main__":
    sys.exit(main())
