#!/usr/bin/env python3
"""Checks that the source folders form a stack: every include of another
folder points down it, and only the platform layer reaches its back ends.
The desktop folder is a stack of its own on top: the portable UI logic
(desktop/ui) never includes the shells (desktop/shell) or the program entry
beside them (the files of desktop itself), and the shells never the entry.

    check_includes.py TOP   -> exit 0, or 1 with "file:line: ..." per fault
"""
import pathlib
import re
import sys

STACK = ["platform", "WLCore", "network", "ui_core", "tracking", "desktop/ui", "desktop/shell", "desktop"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/([^"]*)"')
# Folders that hold levels of the stack in sub-folders of their own.
SPLIT = {"desktop": ("ui", "shell")}


def level(folder, rest):
    """The level of STACK that folder/rest (a path inside a source tree) is in."""
    first = rest.split("/")[0]
    if folder in SPLIT and first in SPLIT[folder] and "/" in rest:
        return f"{folder}/{first}"
    return folder


def faults(top):
    top = pathlib.Path(top)
    found = []
    for tree in ("source", "tests"):
        for path in sorted((top / tree).rglob("*")):
            if path.suffix not in (".h", ".hpp", ".cpp", ".cc") or not path.is_file():
                continue
            relative = path.relative_to(top / tree).parts
            folder = level(relative[0], "/".join(relative[1:]))
            if folder not in STACK:
                continue  # test support, fixtures: shared by every layer's tests
            rank = STACK.index(folder)
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target, rest = match.group(1), match.group(2)
                where = f"{path.relative_to(top)}:{number}"
                included = level(target, rest)
                if included in STACK and STACK.index(included) > rank:
                    found.append(f"{where}: {folder} includes {target}/{rest}, a folder above it")
                if target == "platform" and rest.split("/")[0] in ("linux", "win32") and folder != "platform":
                    found.append(f"{where}: {folder} includes the platform back end {target}/{rest}")
    return found


def main(argv):
    if len(argv) != 2:
        print("usage: check_includes.py TOP", file=sys.stderr)
        return 2
    found = faults(argv[1])
    for fault in found:
        print(fault)
    if found:
        print(f"{len(found)} include(s) point up the stack ({' < '.join(STACK)})")
        return 1
    print("includes point down the stack")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
