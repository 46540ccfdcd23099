#!/usr/bin/env python3
"""qzfx's rooms depend one way: a file of cli/ROOM includes from cli/ROOM,
from a room cli/CMakeLists.txt adds before ROOM, and from the shared headers
at the top of cli/ (chain.h, error.h), never from a room after it, so that no
room needs one that needs it back.
Usage: rooms_check.py SOURCE_DIR"""
import pathlib
import re
import sys


def main(source):
    cli = pathlib.Path(source) / "cli"
    order = re.findall(r"^add_subdirectory\((\w+)\)", (cli / "CMakeLists.txt").read_text(), re.M)
    faults = []
    for rank, room in enumerate(order):
        for file in sorted((cli / room).rglob("*")):
            if file.suffix not in (".h", ".cpp"):
                continue
            for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
                match = re.match(r'#include "cli/(\w+)/', line)
                if not match:
                    continue
                used = match.group(1)
                if used not in order:
                    faults.append("%s:%d: no room cli/%s" % (file.relative_to(source), number, used))
                elif order.index(used) > rank:
                    faults.append("%s:%d: %s uses %s, which comes after it" % (file.relative_to(source), number, room, used))
    for fault in faults:
        print(fault)
    print("rooms, in order: " + " ".join(order))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
