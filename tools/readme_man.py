#!/usr/bin/env python3
"""Writes qzfx's man page from the README's "## qzfx" section, so the page says
what the README says: its first code block is the synopsis, the rest (prose,
code blocks, bullet lists) the description. Output is gzip-compressed without
a time stamp, so the same README gives the same bytes.
Usage: readme_man.py README.md VERSION OUTPUT.1.gz"""
import gzip
import re
import sys


def section(text, title):
    match = re.search(r"^## %s\n(.*?)(?=^## |\Z)" % re.escape(title), text, re.S | re.M)
    if not match:
        raise SystemExit("readme_man: no '## %s' section" % title)
    return match.group(1)


def roff_line(s, code=False):
    # Backslashes first; a minus sign stays a minus (option names), not a hyphen.
    s = s.replace("\\", "\\e").replace("-", "\\-")
    if not code:
        s = re.sub(r"`([^`]+)`", r"\\fB\1\\fR", s)
    # A line starting with a dot or quote would be read as a request.
    return "\\&" + s if s[:1] in (".", "'") else s


def blocks(body):
    """Yields ("code", lines), ("item", text) and ("para", text) in order."""
    lines = body.strip("\n").split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            end = lines.index("```", i + 1)
            yield "code", lines[i + 1:end]
            i = end + 1
        elif line.startswith("- "):
            text = [line[2:]]
            i += 1
            while i < len(lines) and lines[i].startswith("  "):
                text.append(lines[i].strip())
                i += 1
            yield "item", " ".join(text)
        elif line.strip():
            text = []
            while i < len(lines) and lines[i].strip() and not lines[i].startswith(("```", "- ")):
                text.append(lines[i].strip())
                i += 1
            yield "para", " ".join(text)
        else:
            i += 1


def man_page(readme, version):
    out = ['.TH QZFX 1 "" "QZ Effects %s" "User Commands"' % version,
           ".SH NAME",
           "qzfx \\- renders image files through the QZ Effects plug\\-ins"]
    synopsis_done = False
    for kind, content in blocks(section(readme, "qzfx")):
        if kind == "code" and not synopsis_done:
            out += [".SH SYNOPSIS", ".nf"] + [roff_line(l, code=True) for l in content] + [".fi",
                                                                                                   ".SH DESCRIPTION"]
            synopsis_done = True
        elif kind == "code":
            out += [".PP", ".RS 4", ".nf"] + [roff_line(l, code=True) for l in content] + [".fi", ".RE"]
        elif kind == "item":
            out += [".IP \\(bu 2", roff_line(content)]
        else:
            out += [".PP", roff_line(content)]
    return "\n".join(out) + "\n"


def main(args):
    readme, version, output = args
    page = man_page(open(readme, encoding="utf-8").read(), version)
    with open(output, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0) as packed:
        packed.write(page.encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv[1:])
