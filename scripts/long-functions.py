#!/usr/bin/env python3
"""Lists the functions of the shipped folders longer than a limit, longest
first. Usage: scripts/long-functions.py [--limit N] [TOP]

A brace-counting scan, not a parser: comments, strings and character
literals are blanked, and a brace that opens outside any function after a
closing parenthesis (with const, noexcept, override or an initialiser list
between) starts a function body. A body's lines run from the line of its
signature's name to its closing brace. Exits 1 when any function is longer
than the limit.
"""
import os
import re
import sys

FOLDERS = ["datalink", "device", "importer", "overlay", "panel", "plugin", "crane", "hudqueue", "tools"]
SOURCE_EXT = (".h", ".hpp", ".c", ".cc", ".cpp")
TOKEN_RE = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
CONTROL = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof"}
TAIL_RE = re.compile(r"\)\s*(?:const|noexcept|override|final|mutable|\s)*(?:->[^{;]*)?(?::[^{;]*)?$", re.S)
NAME_RE = re.compile(r"([A-Za-z_~][A-Za-z0-9_:~<>]*(?:operator\s*[^\s(]+)?)\s*\($")


def blank(text):
    # Keep the newlines so that line numbers stay right.
    return TOKEN_RE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def function_name(head):
    """The name before the parameter list whose ')' ends head, or None."""
    depth = 0
    for i in range(len(head) - 1, -1, -1):
        c = head[i]
        if c == ")":
            depth += 1
        elif c == "(":
            depth -= 1
            if depth == 0:
                m = NAME_RE.search(head[:i + 1])
                return m.group(1) if m else None
    return None


def functions(text):
    text = blank(text)
    text = re.sub(r"^[ \t]*#[^\n]*", lambda m: " " * len(m.group(0)), text, flags=re.M)
    stack = []  # for each open brace: the start of a function body, or None
    last = 0  # where the text before the next brace begins
    for i, c in enumerate(text):
        if c in ";":
            if not any(stack):
                last = i + 1
        elif c == "{":
            head = text[last:i]
            found = None
            if not any(stack) and TAIL_RE.search(head.rstrip()):
                name = function_name(head[:TAIL_RE.search(head.rstrip()).start() + 1])
                if name and name.split("::")[-1] not in CONTROL:
                    start = last + len(head) - len(head.lstrip())
                    found = (name, text.count("\n", 0, start) + 1)
            stack.append(found)
            last = i + 1
        elif c == "}":
            if stack:
                opened = stack.pop()
                if opened:
                    name, first = opened
                    yield name, first, text.count("\n", 0, i) + 1
            last = i + 1


def main():
    args = sys.argv[1:]
    limit = 80
    if args[:1] == ["--limit"]:
        limit = int(args[1])
        args = args[2:]
    top = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    found = []
    for folder in FOLDERS:
        for base, _, names in os.walk(os.path.join(top, folder)):
            for name in sorted(names):
                if not name.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                rel = os.path.relpath(path, top).replace(os.sep, "/")
                for func, first, end in functions(text):
                    found.append((end - first + 1, func, rel, first))
    long_ones = sorted((f for f in found if f[0] > limit), reverse=True)
    for lines, func, rel, first in long_ones:
        print(f"{lines:4d}  {func}  {rel}:{first}")
    print(f"functions longer than {limit} lines: {len(long_ones)}")
    return 1 if long_ones else 0


if __name__ == "__main__":
    sys.exit(main())
