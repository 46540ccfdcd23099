#!/usr/bin/env python3
"""Writes qzfx's man page from the README's "## qzfx" and "## On a render
farm" sections and qzfx's option table, so the page says what the README and
the program say: the qzfx section's first code block is the synopsis, the rest
of it (prose, code blocks, bullet lists) the description, then the options as
the table gives them (one "COMMAND<TAB>OPTION<TAB>HELP" line each, written by
qzfx_options_page), then the render farm section. Every command in the code
blocks of both sections is run by a test (tests/cli/cli_examples_test.cpp).
Output is gzip-compressed without a time stamp, so the same input gives the
same bytes.
Usage: readme_man.py README.md VERSION OPTIONS.tsv OUTPUT.1.gz"""
import gzip
import re
import sys

SECTIONS = ("qzfx", "On a render farm")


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


def described(body, synopsis=False):
    out = []
    for kind, content in blocks(body):
        if kind == "code" and synopsis:
            out += [".SH SYNOPSIS", ".nf"] + [roff_line(l, code=True) for l in content] + [".fi", ".SH DESCRIPTION"]
            synopsis = False
        elif kind == "code":
            out += [".PP", ".RS 4", ".nf"] + [roff_line(l, code=True) for l in content] + [".fi", ".RE"]
        elif kind == "item":
            out += [".IP \\(bu 2", roff_line(content)]
        else:
            out += [".PP", roff_line(content)]
    return out


def options(table):
    out = [".SH OPTIONS"]
    command = None
    for line in table.splitlines():
        name, option, help_text = line.split("\t")
        if name != command:
            out += [".SS qzfx %s" % roff_line(name)]
            command = name
        out += [".TP", "\\fB%s\\fR" % roff_line(option, code=True), roff_line(help_text)]
    return out


def man_page(readme, version, table):
    out = ['.TH QZFX 1 "" "QZ Effects %s" "User Commands"' % version,
           ".SH NAME",
           "qzfx \\- renders image files through the QZ Effects plug\\-ins"]
    out += described(section(readme, SECTIONS[0]), synopsis=True)
    out += options(table)
    out += [".SH RENDER FARM"] + described(section(readme, SECTIONS[1]))
    return "\n".join(out) + "\n"


def main(args):
    readme, version, table, output = args
    page = man_page(open(readme, encoding="utf-8").read(), version, open(table, encoding="utf-8").read())
    with open(output, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0) as packed:
        packed.write(page.encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv[1:])
