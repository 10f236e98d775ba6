#!/usr/bin/env python3
"""Checks that every include and every target link between the source folders
runs one way, along the arrows below. Usage: scripts/check-arrows.py [TOP]

An include is resolved to the project header it names: beside the including
file first, then under the include directories the folders' CMakeLists.txt
files give (any target's: one name found in two folders is reported); a
target link to the target that some folder's CMakeLists.txt adds. Tests, benchmarks
and fuzz targets may reach anything they exercise and are not checked.
Prints each wrong arrow with where it is, and exits 1 if there is any.
"""
import os
import re
import sys

# Who may reach whom. Nothing not listed is allowed; the table must stay acyclic.
ARROWS = {
    "datalink": set(),
    "sdk": set(),
    "host": {"sdk"},
    "tools": {"datalink"},
    "hudqueue": {"sdk", "datalink"},
    "desktop": {"sdk"},
    "crane": {"sdk", "datalink"},
    "device": {"crane", "hudqueue", "desktop", "sdk", "datalink"},
    # The overlay drains the process-wide HUD message queue the device posts
    # to; that one reach past the device's face stays until the device hands
    # its texts out itself.
    "overlay": {"device", "hudqueue", "sdk", "datalink"},
    "panel": {"device", "desktop", "sdk", "datalink"},
    # Takes are read through the link's take clock: no device header at all.
    "importer": {"sdk", "datalink"},
    "plugin": {"overlay", "panel", "importer", "device", "crane", "hudqueue", "desktop", "sdk", "datalink"},
}

# Folders whose headers outside include/ are private to them: another folder
# reaches them through include/ (and the targets that expose only that) alone.
PUBLIC_ONLY = {"datalink": ("datalink/include/", {"verimast_datalink_internal", "verimast_datalink_objects"})}
# Arrows to private parts that are still in the tree, each to be removed by the
# change that ends it: lines "FOLDER HEADER-OR-TARGET" in scripts/known-arrows.txt
# of the tree checked (none today). A listed arrow that is no longer there is
# reported too.
KNOWN_PRIVATE = set()


def read_known(top):
    path = os.path.join(top, "scripts", "known-arrows.txt")
    if not os.path.exists(path):
        return set()
    with open(path) as f:
        return {tuple(line.split()) for line in f if len(line.split()) == 2 and not line.startswith("#")}
# Who may reach another folder's private parts at all (the plug-in library
# carries the link's objects so that it exports the link's names).
PRIVATE_OK = {("plugin", "verimast_datalink_objects")}

SOURCE_EXT = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE_RE = re.compile(r'^[ \t]*#[ \t]*include\s*([<"])([^>"]+)[>"]', re.M)
COMMAND_RE = re.compile(r"\b(add_library|add_executable|target_link_libraries|target_include_directories)\s*\(([^)]*)\)",
                        re.S)
CMAKE_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "SYSTEM", "BEFORE", "AFTER"}
OBJECTS_RE = re.compile(r"\$<TARGET_OBJECTS:([A-Za-z0-9_]+)>")


def folder_files(top, folder):
    for base, _, names in os.walk(os.path.join(top, folder)):
        for name in sorted(names):
            yield os.path.relpath(os.path.join(base, name), top).replace(os.sep, "/")


def check_acyclic():
    state = {}

    def visit(f, path):
        if state.get(f) == "done":
            return None
        if state.get(f) == "open":
            return path + [f]
        state[f] = "open"
        for g in sorted(ARROWS[f]):
            cycle = visit(g, path + [f])
            if cycle:
                return cycle
        state[f] = "done"
        return None

    for f in sorted(ARROWS):
        cycle = visit(f, [])
        if cycle:
            return ["the arrows table has a cycle: " + " -> ".join(cycle)]
    return []


def include_roots(top):
    """Every include directory inside the folders, as a path relative to top."""
    roots = set()
    for folder in sorted(ARROWS):
        for path, _, command, args in cmake_commands(top, folder):
            if command != "target_include_directories":
                continue
            here = os.path.dirname(path)
            for a in args[1:]:
                if a in CMAKE_KEYWORDS:
                    continue
                a = a.replace("${CMAKE_CURRENT_SOURCE_DIR}", here).replace("${CMAKE_SOURCE_DIR}", ".")
                if "$" in a:
                    continue  # a package's or generator's directory: not ours
                root = os.path.normpath(a if a.startswith((here + "/", "./")) or a == here else os.path.join(here, a))
                roots.add(root.replace(os.sep, "/"))
    return sorted(roots)


def check_includes(top, headers, problems, used_known):
    roots = include_roots(top)
    for folder in sorted(ARROWS):
        for path in folder_files(top, folder):
            if not path.endswith(SOURCE_EXT):
                continue
            with open(os.path.join(top, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in INCLUDE_RE.finditer(text):
                name = m.group(2)
                line = text.count("\n", 0, m.start()) + 1
                here = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
                if here in headers:
                    targets = [here]
                else:
                    targets = [t for t in (os.path.normpath(os.path.join(r, name)).replace(os.sep, "/") for r in roots)
                               if t in headers]
                owners = sorted({t.split("/")[0] for t in targets})
                if len(owners) > 1:
                    problems.append(f"{path}:{line}: {name} names headers in {', '.join(owners)}")
                    continue
                if not owners or owners[0] == folder:
                    continue
                reach(folder, owners[0], targets[0], f"{path}:{line}: includes {name}", problems, used_known)


def reach(folder, owner, what, where, problems, used_known):
    if owner not in ARROWS.get(folder, set()):
        problems.append(f"{where}: {folder}/ may not reach {owner}/")
        return
    if owner in PUBLIC_ONLY:
        public, private_targets = PUBLIC_ONLY[owner]
        private = what in private_targets or ("/" in what and not what.startswith(public))
        if private and (folder, what) in PRIVATE_OK:
            return
        if private and (folder, what) in KNOWN_PRIVATE:
            used_known.add((folder, what))
        elif private:
            problems.append(f"{where}: {folder}/ may reach only {public} of {owner}/")


def cmake_commands(top, folder):
    for path in folder_files(top, folder):
        if os.path.basename(path) != "CMakeLists.txt":
            continue
        with open(os.path.join(top, path), encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        for m in COMMAND_RE.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            yield path, line, m.group(1), m.group(2).split()


def target_owners(top):
    owner_of = {}
    for folder in sorted(ARROWS):
        for _, _, command, args in cmake_commands(top, folder):
            if command in ("add_library", "add_executable") and args:
                owner_of[args[0]] = folder
    return owner_of


def check_links(top, owner_of, problems, used_known):
    for folder in sorted(ARROWS):
        for path, line, command, args in cmake_commands(top, folder):
            if command == "target_include_directories" or not args:
                continue
            here = owner_of.get(args[0], folder)
            names = []
            for a in args[1:]:
                names += OBJECTS_RE.findall(a) if "$<" in a else [a]
            for name in names:
                owner = owner_of.get(name)
                if owner and owner != here:
                    reach(here, owner, name, f"{path}:{line}: {args[0]} uses {name}", problems, used_known)


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    KNOWN_PRIVATE.update(read_known(top))
    missing = [f for f in ARROWS if not os.path.isdir(os.path.join(top, f))]
    problems = [f"{f}/ is in the arrows table but not in the tree" for f in missing]
    problems += check_acyclic()
    headers = {p for f in ARROWS if f not in missing for p in folder_files(top, f) if p.endswith((".h", ".hpp"))}
    used_known = set()
    check_includes(top, headers, problems, used_known)
    owner_of = target_owners(top)
    check_links(top, owner_of, problems, used_known)
    # Only entries whose header or target still exists: a fixture tree has none.
    stale = {(f, w) for f, w in KNOWN_PRIVATE - used_known if w in headers or w in owner_of}
    for folder, what in sorted(stale):
        problems.append(f"{folder}/ no longer reaches {what}: take it off the known list")
    for p in problems:
        print(p)
    print(f"arrows: {len(problems)} wrong" if problems else "arrows: every include and link runs one way")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
