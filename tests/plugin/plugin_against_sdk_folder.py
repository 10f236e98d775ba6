#!/usr/bin/env python3
"""A plug-in build as a user with the host's own SDK makes it: the stand-in
installs as an SDK folder (cmake --install BUILD --component sdk), the tree is
configured with -DVERIMAST_HOST_SDK=that folder (the data link and the plug-in
only, no stand-in, orhost or tests) and without pkg-config (TinyXML and Dear
ImGui found by their headers and libraries, as an MSVC build finds them),
built, and the plug-in it made is loaded into orhost, where a device is
created and answers.

usage: plugin_against_sdk_folder.py CMAKE SOURCE BUILD ORHOST"""
import os
import subprocess
import sys
import tempfile


def run(args, **kw):
    r = subprocess.run(args, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        sys.exit("FAILED: %s\n%s%s" % (" ".join(args), r.stdout[-3000:], r.stderr[-3000:]))
    return r


def main():
    cmake, source, build, orhost = sys.argv[1:5]
    with tempfile.TemporaryDirectory(prefix="verimast sdk ") as work:  # a space in every path
        sdk = os.path.join(work, "host sdk")
        run([cmake, "--install", build, "--component", "sdk", "--prefix", sdk])
        headers = sorted(os.listdir(os.path.join(sdk, "include", "fbsdk")))
        print("SDK folder:", ", ".join(headers))
        if "fbsdk.h" not in headers or [h for h in headers if h.startswith("fbhost")]:
            sys.exit("FAILED: the SDK folder should hold fbsdk.h and no host program header: %s" % headers)
        plugin_build = os.path.join(work, "plug-in build")
        configured = run([cmake, "-S", source, "-B", plugin_build, "-G", "Ninja", "-DVERIMAST_HOST_SDK=" + sdk,
                          "-DVERIMAST_NO_PKG_CONFIG=ON"])
        found = [l for l in open(os.path.join(plugin_build, "CMakeCache.txt")) if l.startswith("VERIMAST_TINYXML_")]
        if len(found) != 2:
            sys.exit("FAILED: TinyXML was not looked up without pkg-config: %s" % found)
        env = dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL=os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "3"))
        run([cmake, "--build", plugin_build], env=env)
        targets = run([cmake, "--build", plugin_build, "--target", "help"]).stdout
        for absent in ("fbsdk", "orhost", "verimast:", "datalink_tests"):
            if any(line.split(":")[0].strip() == absent.rstrip(":") for line in targets.splitlines()):
                sys.exit("FAILED: the SDK-folder build has a %s target" % absent)
        if "warning" in configured.stderr.lower():
            sys.exit("FAILED: configure warned:\n" + configured.stderr)
        plugins = os.path.join(plugin_build, "lib", "plugins")
        print("plug-in folder:", sorted(os.listdir(plugins)))
        script = ('create "Browsing/Templates/Devices" "Verimast Device" dev\n'
                  'get dev "Network Port"\nlist\n')
        host = run([orhost, "--plugins", plugins, "--config", os.path.join(work, "config"), "--quiet"],
                   input=script)
        print(host.stdout)
        if 'dev "Network Port" = 15246' not in host.stdout or "Verimast Importer" not in host.stdout:
            sys.exit("FAILED: orhost did not load the plug-in built against the SDK folder")
        print("ok: the plug-in built against the installed SDK folder loads and makes a device")


if __name__ == "__main__":
    main()
