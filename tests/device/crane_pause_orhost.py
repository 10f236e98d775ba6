#!/usr/bin/env python3
"""A crane that pauses 21 seconds, as a user meets it: a break on set during a
take. The simulator sends 25 packets, stops for 21 s (longer than the link's
20-second silence notice, for real: no setting shortens it) and sends 50
more. orhost records the take at 25 Hz in real time; `verimast monitor`
listens to a second simulator that pauses alike and loses every tenth packet.

The device keeps listening: the HUD says when the data stopped and when it
came back, the camera follows the packets after the pause, the take holds all
75 and "Live" and "Active" stay on. The monitor keeps counting across the
pause: its lost packets and packet number are the whole run's.

usage: crane_pause_orhost.py ORHOST PLUGIN_DIR VERIMAST
"""
import csv
import io
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from take_end_to_end import FAILURES, Host, check, free_udp_port, udp_device  # noqa: E402

BEFORE, AFTER, PAUSE = 25, 50, 21
PACKETS = BEFORE + AFTER


def main():
    orhost, plugins, verimast = sys.argv[1:4]
    work = tempfile.TemporaryDirectory()
    storage = os.path.join(work.name, "takes")
    os.mkdir(storage)
    port, monitor_port = free_udp_port(), free_udp_port()
    host = Host(orhost, plugins, os.path.join(work.name, "config"))
    host.send("fps 25", *udp_device(port, 'set dev "Storage Path" "%s"' % storage,
                                    'set dev "Record Relative Time" false'), "evaluate 1")
    host.sync()

    def sender(target, *options):
        return [verimast, "send", "--udp", "127.0.0.1:%d" % target, "--rate", "25", "--count", str(PACKETS),
                "--pause-after", "%d:%d" % (BEFORE, PAUSE), "--quiet"] + list(options)

    # The crane's last sample before the take names it.
    subprocess.run([verimast, "send", "--udp", "127.0.0.1:%d" % port, "--count", "1", "--start-tc", "10:00:00:00",
                    "--quiet"], check=True, capture_output=True)
    host.send("evaluate 2", "record on", "play", "evaluate 1")
    host.sync()

    seconds = PACKETS / 25.0 + PAUSE
    monitor = subprocess.Popen([verimast, "monitor", "--udp", "127.0.0.1:%d" % monitor_port,
                                "--seconds", str(seconds + 5)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    time.sleep(0.5)  # listening before the first packet
    other = subprocess.Popen(sender(monitor_port, "--skip-every", "10"), stdout=subprocess.PIPE, text=True)
    # Seconds to spare at the end, for a loaded machine's late start of the sender.
    host.send("evaluate %d --rate 25 --realtime" % int((seconds + 3) * 25))
    sent = subprocess.run(sender(port, "--start-tc", "10:00:00:01"), check=True, capture_output=True,
                          text=True).stdout
    check(("sent %d packets" % PACKETS) in sent, "the sender's count: %s" % sent)
    host.send('get "Verimast:Camera" "Packet Number"', 'get dev "Live"', 'get dev "Active"',
              "evaluate 5", "stop", "record off", "evaluate 1", "trace")
    out = host.sync()
    hud = [l[6:] for l in out if l.startswith("[HUD] ")]
    check('Verimast:Camera "Packet Number" = %d' % PACKETS in out, "the camera follows after the pause: %s" % out)
    check('dev "Live" = true' in out and 'dev "Active" = true' in out, "still live and active: %s" % out)
    check("No data from the crane for 2 s" in hud, "the HUD says the data stopped: %s" % hud)
    # Measured on the host's clock: a loaded machine may evaluate a little late.
    late = "|".join(str(PAUSE + n) for n in range(4))
    check(any(re.fullmatch(r"Data from the crane again after (%s) s" % late, h) for h in hud),
          "the HUD says the data came back: %s" % hud)
    check("Server is not responding for 20 s, still listening" in out, "the trace says the silence")
    check(not any("closing connection" in l for l in out), "the socket stays open")

    cgi = os.path.join(storage, "10_00_00_00.cgi")
    check("Doroza CGI Saved - " + cgi in hud, "the take is saved: %s" % hud)
    if os.path.exists(cgi):
        table = list(csv.DictReader(io.StringIO(subprocess.run(
            [verimast, "cgi", "csv", cgi], check=True, capture_output=True, text=True).stdout)))
        check(len(table) == PACKETS, "the take holds %d records of the %d sent" % (len(table), PACKETS))
        expected = ["10:00:%02d:%02d" % ((n + 1) // 25, (n + 1) % 25) for n in range(PACKETS)]
        check([r["timecode"] for r in table] == expected, "the take's time codes, in order")

    other.wait()
    report, errors = monitor.communicate()
    check(monitor.returncode == 0, "monitor exit status %d: %s" % (monitor.returncode, errors))
    lost = re.findall(r"sequence   lost (\d+), duplicated (\d+), out of order (\d+), sender restarts (\d+)", report)
    numbers = re.findall(r"packet #(\d+)", report)
    skipped = PACKETS // 10
    check(lost and lost[-1] == (str(skipped), "0", "0", "0"),
          "the monitor counts across the pause: %s" % (lost[-1:] or report))
    check(numbers and numbers[-1] == str(PACKETS), "the monitor's last packet: %s" % numbers[-1:])
    check(re.search(r"packets %d  \(complete %d," % (PACKETS - skipped, PACKETS - skipped), report),
          "the monitor's packet count: %s" % report[-600:])

    status, rest = host.close()
    check(status == 0, "orhost exit status %d: %s" % (status, rest))
    if FAILURES:
        sys.exit("%d failures" % len(FAILURES))
    print("a crane paused %d s in a take: all %d packets kept, the HUD said so, the monitor kept counting"
          % (PAUSE, PACKETS))


if __name__ == "__main__":
    main()
