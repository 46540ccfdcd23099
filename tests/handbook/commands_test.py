#!/usr/bin/env python3
"""The commands printed under the handbook's pictures, run as a reader types
them: in a folder holding only the input pictures, `qzfx` standing for the
program under test. Each must make the picture the page shows, and so must
the preset printed beside it (which must also be the preset file the page
links). Both languages print the same commands. BandingReducer's dither
differs from render to render, so two of its pictures may differ by a level
or two here and there (two seen with the machine busy).

  commands_test.py HANDBOOK_DIR QZFX"""

import html
import json
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

MADE = re.compile(r'<pre class="cmd"><code>(.*?)</code></pre><div class="preset">[^<]*<a href="\.\./pictures/'
                  r'([^"]+)">[^<]*</a>: <code>(.*?)</code>')


def pixels(path):
    """The samples of an 8-bit RGB or RGBA PNG file, unfiltered."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not PNG" % path)
    pos, idat, head = 8, b"", None
    while pos < len(data):
        size, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    width, height, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("%s: not 8-bit RGB(A) without interlace" % path)
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = row[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                row[x] = (row[x] + a) & 255
            elif f == 2:
                row[x] = (row[x] + b) & 255
            elif f == 3:
                row[x] = (row[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += row
        prev = row
    return (width, height, bpp), bytes(out)


def same_picture(made, shown, dithered):
    with open(made, "rb") as a, open(shown, "rb") as b:
        if a.read() == b.read():
            return None
    if not dithered:
        return "not the same bytes"
    (size_a, a), (size_b, b) = pixels(made), pixels(shown)
    if size_a != size_b:
        return "%s, the page shows %s" % (size_a, size_b)
    worst = max(abs(x - y) for x, y in zip(a, b))
    return None if worst <= 2 else "samples differ by up to %d" % worst


def main():
    handbook, qzfx = sys.argv[1], os.path.abspath(sys.argv[2])
    pictures = os.path.join(handbook, "pictures")
    problems = []
    printed = {}
    for lang in ("en", "ja"):
        folder = os.path.join(handbook, lang)
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for m in MADE.finditer(f.read()):
                    printed.setdefault((name, m.group(2)), set()).add(
                        (html.unescape(m.group(1)), html.unescape(m.group(3))))
    if not printed:
        problems.append("no commands found in %s" % handbook)
    work = tempfile.mkdtemp(prefix="qz-handbook-commands-")
    try:
        for (page, preset_file), variants in sorted(printed.items()):
            where = "%s: %s" % (page, preset_file)
            if len(variants) != 1:
                problems.append("%s: the two languages print different commands: %s" % (where, sorted(variants)))
                continue
            command, preset_text = variants.pop()
            words = shlex.split(command)
            if words[:2] != ["qzfx", "render"]:
                problems.append("%s: not a qzfx render command: %s" % (where, command))
                continue
            with open(os.path.join(pictures, preset_file), encoding="utf-8") as f:
                if json.load(f) != json.loads(preset_text):
                    problems.append("%s: the preset printed is not the preset file" % where)
            # INPUT and OUTPUT: the two words that name PNG files.
            files = [w for w in words if w.endswith(".png")]
            if len(files) != 2:
                problems.append("%s: cannot tell input and output in %s" % (where, command))
                continue
            source, output = files
            dithered = "BandingReducer" in command
            for how, argv in (("command", [qzfx] + words[1:]),
                              ("preset", [qzfx, "render", source, output, "--preset", preset_file])):
                room = os.path.join(work, how)
                shutil.rmtree(room, ignore_errors=True)
                os.makedirs(room)
                shutil.copyfile(os.path.join(pictures, source), os.path.join(room, source))
                if how == "preset":
                    with open(os.path.join(room, preset_file), "w", encoding="utf-8") as f:
                        f.write(preset_text)
                done = subprocess.run(argv, cwd=room, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE)
                if done.returncode != 0:
                    problems.append("%s: the %s failed: %s" % (where, how, done.stderr.decode().strip()))
                    continue
                differs = same_picture(os.path.join(room, output), os.path.join(pictures, output), dithered)
                if differs:
                    problems.append("%s: the %s makes another picture than the page shows: %s" % (where, how, differs))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for problem in problems:
        print("commands: " + problem, file=sys.stderr)
    print("commands: %d pictures, each by its command and by its preset; %d problems" % (len(printed), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
