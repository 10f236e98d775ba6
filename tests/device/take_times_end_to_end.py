#!/usr/bin/env python3
"""The times and names of takes as a user meets them: the simulated crane at
several camera and time-code rates feeding orhost, each take recorded,
auto-saved and imported back from its CGI.

usage: take_times_end_to_end.py ORHOST PLUGIN_DIR VERIMAST
"""
import os
import subprocess
import sys
import tempfile

from take_end_to_end import FAILURES, Host, check, free_udp_port, keys, udp_device


def channel_keys(out, obj, prop, channel=""):
    return keys(out, obj, prop).get(channel, [])


def main():
    orhost, plugins, verimast = sys.argv[1:4]
    work = tempfile.TemporaryDirectory()
    # A text a user may pick by mistake: plain words, no take line in it.
    notes = os.path.join(work.name, "notes.txt")
    with open(notes, "w") as f:
        f.write("Take notes for the day.\nCrane on track two, head at 1.2 m.\n")
    port = free_udp_port()
    host = Host(orhost, plugins, os.path.join(work.name, "config"))
    host.send(*udp_device(port, 'set dev "Record Relative Time" false'), "evaluate 1")
    host.sync()
    imports = [0]

    def send(rate, tc_rate, count, start):
        subprocess.run([verimast, "send", "--udp", "127.0.0.1:%d" % port, "--rate", str(rate),
                        "--tc-rate", str(tc_rate), "--count", str(count), "--start-tc", start, "--quiet"],
                       check=True, capture_output=True, text=True)

    def take(name, fps, rate, tc_rate, before, start, count):
        """One take; returns (HUD lines, camera keys, imported keys, files)."""
        folder = os.path.join(work.name, name)
        os.makedirs(folder, exist_ok=True)
        host.send("fps %s" % fps, 'set dev "Camera Frame Rate" %s' % fps, 'set dev "Storage Path" "%s"' % folder)
        send(rate, tc_rate, 1, before)  # the sample the take is named after
        host.send("evaluate 2", "record on", "play", "evaluate 1")
        host.sync()
        host.send("evaluate %d --rate %s --realtime" % (count + 5, rate))
        send(rate, tc_rate, count, start)
        host.send("evaluate 5", "stop", "record off", "evaluate 1", "trace",
                  'keys "Verimast:Camera" "Packet Number"')
        out = host.sync()
        hud = [l[6:] for l in out if l.startswith("[HUD] ")]
        camera = channel_keys(out, "Verimast:Camera", "Packet Number")
        saved = [h.split(" - ", 1)[1] for h in hud if h.startswith("Doroza CGI Saved - ")]
        imported = []
        if saved:
            name = "Verimast:Imported Camera" + (" %d" % imports[0] if imports[0] else "")
            imports[0] += 1
            host.send('menu "Verimast Importer" "%s"' % saved[-1], 'keys "%s" "Lcl Translation"' % name)
            imported = channel_keys(host.sync(), name, "Lcl Translation", "X")
        return hud, camera, imported, sorted(os.listdir(folder))

    def increasing(times):
        return all(b > a for a, b in zip(times, times[1:]))

    cases = [
        # name, fps, packets/s, time-code fps, sample before, first packet, packets, file base, key step
        ("25", "25", 25, 25, "10:00:00:00", "10:00:00:01", 50, "10_00_00_00", 1 / 25),
        ("50 under 25", "50", 50, 25, "10:00:00:00", "10:00:00:01", 100, "10_00_00_00", 1 / 50),
        ("29.97", "29.97", 29.97, 30, "10:20:30:12", "10:20:30:13", 60, "10_20_30_12", 1001 / 30000),
        ("midnight", "25", 25, 25, "23:59:59:19", "23:59:59:20", 20, "23_59_59_19", 1 / 25),
    ]
    firsts = {}
    for name, fps, rate, tc_rate, before, start, count, base, step in cases:
        hud, camera, imported, files = take(name, fps, rate, tc_rate, before, start, count)
        times = [t for t, _ in camera]
        firsts[name] = times[0] if times else None
        check(files == [base + ".cgi", base + ".fbx"], "%s: files %s" % (name, files))
        check(len(times) == count, "%s: %d camera keys of %d packets" % (name, len(times), count))
        check(increasing(times), "%s: camera keys not increasing: %s" % (name, times[:5]))
        steps = [b - a for a, b in zip(times, times[1:])]
        check(all(abs(s - step) < 1e-4 for s in steps), "%s: key steps %s" % (name, sorted(set(round(s, 5) for s in steps))))
        check([t for t, _ in imported] == times, "%s: imported keys %s, recorded %s" % (name, imported[:3], times[:3]))
    # The 29.97 take's first key lies where the host shows the time code it was sent with.
    first = ((37230 * 30) + 13) * 1001 / 30000
    check(firsts["29.97"] is not None and abs(firsts["29.97"] - first) < 1e-4,
          "29.97: first key %s, time code at %.5f" % (firsts["29.97"], first))
    check(firsts["midnight"] == 86399.8, "midnight: first key %s" % firsts["midnight"])

    # Two takes from one time code: the second gets a name of its own.
    hud, _, _, files = take("25", "25", 25, 25, "10:00:00:00", "10:00:00:01", 25)
    check(files == ["10_00_00_00-2.cgi", "10_00_00_00-2.fbx", "10_00_00_00.cgi", "10_00_00_00.fbx"],
          "two takes of one time code: %s" % files)
    check(any(h.endswith("/25/10_00_00_00-2.cgi") for h in hud), "the HUD names the second take's file: %s" % hud)

    # A file that is no take fails the import, which ends the script there
    # with exit status 1 (what it says is checked by hostile_files_orhost_tests).
    host.send('menu "Verimast Importer" "%s"' % notes, "list")
    status, rest = host.close()
    check(status == 1, "orhost exit status %d after importing a text that is no take: %s" % (status, rest))
    check('class "' not in rest, "the script went on after the failed import: %s" % rest)
    if FAILURES:
        sys.exit("%d failures" % len(FAILURES))
    print("takes at 25, 50/25, 29.97 and through midnight recorded, named and imported")


if __name__ == "__main__":
    main()
