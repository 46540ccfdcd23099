#!/usr/bin/env python3
"""Every parameter of every effect on its handbook page, in both languages,
with what the plug-in declares: the Japanese name, kind, range and default as
our host reads them from the plug-in (`qzfx params`), the English name, the
popup entries and the sentences as the plug-in file embeds them (its
".qzparams" section, which the host checks against what the plug-in declares).
No row for a parameter the plug-in lacks.

  params_test.py HANDBOOK_DIR QZFX"""

import html.parser
import json
import os
import re
import struct
import subprocess
import sys

KIND = {
    "en": {"slider": "slider (integer)", "float slider": "slider (decimal)", "checkbox": "checkbox",
           "colour": "colour", "popup": "popup"},
    "ja": {"slider": "スライダー（整数）", "float slider": "スライダー（小数）", "checkbox": "チェックボックス",
           "colour": "カラー", "popup": "ポップアップ"},
}
ON_OFF = {"en": {"on": "on", "off": "off"}, "ja": {"on": "オン", "off": "オフ"}}


def elf_section(path, wanted):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise ValueError("%s: not a 64-bit little-endian ELF file" % path)
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)

    def header(i):
        name, _, _, _, offset, size = struct.unpack_from("<IIQQQQ", data, shoff + i * shentsize)
        return name, offset, size

    _, str_off, _ = header(shstrndx)
    for i in range(shnum):
        name, offset, size = header(i)
        end = data.index(b"\0", str_off + name)
        if data[str_off + name:end].decode() == wanted:
            return data[offset:offset + size].rstrip(b"\0")
    raise ValueError("%s: no section %s" % (path, wanted))


def declared(qzfx, short):
    """index -> {group, name, kind, range, default} as `qzfx params` prints them."""
    text = subprocess.run([qzfx, "params", short], check=True, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                          env=dict(os.environ, LC_ALL="C.UTF-8")).stdout.decode()
    lines = text.splitlines()
    # Columns are apart by two spaces or more; no field holds two spaces.
    rows = {}
    for line in lines[1:]:
        fields = [f.strip() for f in re.split(r"  +", line.strip())]
        index = int(fields[0])
        if len(fields) == 4 and fields[3] == "group":
            rows[index] = {"group": fields[1], "name": fields[2], "kind": "group"}
        elif len(fields) == 6:
            rows[index] = dict(zip(("group", "name", "kind", "range", "default"), fields[1:]))
        else:
            raise ValueError("%s: cannot read the line %r" % (short, line))
    return rows


class Page(html.parser.HTMLParser):
    """Collects the elements whose id is p<index>, with the text of each cell
    (by class) and of the spans inside them."""

    def __init__(self):
        super().__init__()
        self.items = {}
        self.stack = []  # (tag, attrs, item or None, class)
        self.item = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in ("br", "img", "meta", "link"):
            return
        ident = attrs.get("id") or ""
        item = None
        if re.fullmatch(r"p\d+", ident):
            index = int(ident[1:])
            if index in self.items:
                self.items[index]["twice"] = True
            item = self.items.setdefault(index, {"tag": tag, "as": attrs.get("data-as"), "text": {}, "entries": []})
        self.stack.append((tag, item, attrs.get("class", "")))

    def handle_endtag(self, tag):
        if tag in ("br", "img", "meta", "link"):
            return
        while self.stack:
            if self.stack.pop()[0] == tag:
                break

    def handle_data(self, data):
        owner = None
        for tag, item, _ in reversed(self.stack):
            if item is not None:
                owner = item
                break
        if owner is None:
            return
        for tag, item, cls in self.stack[::-1]:
            for c in cls.split():
                owner["text"][c] = owner["text"].get(c, "") + data
            if item is not None:
                break
        # Popup entries: the texts of the <li> of the range cell.
        classes = [cls for _, _, cls in self.stack]
        if "range" in " ".join(classes).split() and classes and "entry" in classes[-1].split():
            owner["entries"].append(data)

    def text(self, index, cls):
        return " ".join(self.items[index]["text"].get(cls, "").split())


def check_page(path, lang, short, rows, description, problems):
    page = Page()
    with open(path, encoding="utf-8") as f:
        page.feed(f.read())
    where = os.path.basename(os.path.dirname(path)) + "/" + os.path.basename(path)
    entries = {p["index"]: p for p in description["params"]}

    def bad(index, what, shown, wanted):
        problems.append("%s: parameter %d: %s is %r, the plug-in declares %r" % (where, index, what, shown, wanted))

    for extra in sorted(set(page.items) - set(rows)):
        problems.append("%s: a row for parameter %d, which %s does not declare" % (where, extra, short))
    for index, row in rows.items():
        if index not in page.items:
            problems.append("%s: parameter %d (%s) is not on the page" % (where, index, row["name"]))
            continue
        item = page.items[index]
        if item.get("twice"):
            problems.append("%s: parameter %d appears twice" % (where, index))
        e = entries[index]
        if item["as"]:
            # A folded group: its indices shown under a group that declares the same.
            base = int(item["as"])
            shown = page.text(index, "idx") if row["kind"] != "group" else page.text(index, "gidx")
            if not shown.endswith(str(index)):
                bad(index, "the index shown", shown, index)
            if row["kind"] == "group":
                name = page.text(index, "gname")
                if lang == "en":
                    name = page.text(index, "gname2") or name
                if name != row["name"]:
                    bad(index, "the group's name", name, row["name"])
                continue
            if base not in rows or base not in page.items:
                problems.append("%s: parameter %d is shown as %d, which is not on the page" % (where, index, base))
                continue
            strip = lambda r: {k: v for k, v in r.items() if k != "group"}  # noqa: E731
            eb = entries[base]
            same_e = {k: v for k, v in e.items() if k not in ("index", "group")} == \
                {k: v for k, v in eb.items() if k not in ("index", "group")}
            if strip(row) != strip(rows[base]) or not same_e:
                problems.append("%s: parameter %d is shown as %d, but the two are declared differently"
                                % (where, index, base))
            continue
        # The page's language first, the other beside it; groups in their caption.
        prefix, what = ("g", "the group's ") if row["kind"] == "group" else ("", "the ")
        # A group whose two names are the same shows it once.
        first = page.text(index, prefix + "name")
        second = page.text(index, prefix + "name2") or (first if prefix else "")
        ja_name, en_name = (first, second) if lang == "ja" else (second, first)
        if ja_name != row["name"]:
            bad(index, what + "name", ja_name, row["name"])
        if en_name != e["name"]["en"]:
            bad(index, what + "English name", en_name, e["name"]["en"])
        if row["kind"] == "group":
            continue
        kind = page.text(index, "kind")
        if kind != KIND[lang].get(row["kind"]):
            bad(index, "the kind", kind, row["kind"])
        default = page.text(index, "default")
        if row["kind"] in ("slider", "float slider"):
            lo, hi = (page.text(index, "lo"), page.text(index, "hi"))
            if "%s .. %s" % (lo, hi) != row["range"]:
                bad(index, "the range", "%s .. %s" % (lo, hi), row["range"])
            if default != row["default"]:
                bad(index, "the default", default, row["default"])
        elif row["kind"] == "checkbox":
            if default != ON_OFF[lang][row["default"]]:
                bad(index, "the default", default, row["default"])
        elif row["kind"] == "colour":
            if page.text(index, "colour") != row["default"]:
                bad(index, "the default", page.text(index, "colour"), row["default"])
        elif row["kind"] == "popup":
            declared_entries = [m.group(1) for m in re.finditer(r"\d+=(\S+)", row["range"])]
            if declared_entries != e["entries"]["ja"]:
                bad(index, "the embedded Japanese entries", e["entries"]["ja"], declared_entries)
            wanted = declared_entries if lang == "ja" else e["entries"]["en"]
            shown = [t.strip() for t in item["entries"]]
            if shown != wanted:
                bad(index, "the entries", shown, wanted)
            m = re.fullmatch(r"(\d+) \((.*)\)", row["default"])
            n = int(m.group(1))
            if default != "%d %s" % (n, wanted[n - 1]):
                bad(index, "the default", default, row["default"])
        else:
            problems.append("%s: parameter %d has a kind the test does not know: %s" % (where, index, row["kind"]))
        about = page.text(index, "about")
        if about != " ".join(e["about"][lang].split()):
            bad(index, "the sentence", about, e["about"][lang])


def main():
    handbook, qzfx = sys.argv[1], sys.argv[2]
    listed = subprocess.run([qzfx, "list"], check=True, stdout=subprocess.PIPE,
                            stdin=subprocess.DEVNULL).stdout.decode().splitlines()
    problems = []
    count = 0
    for line in listed:
        short, name, plugin = line.split(None, 2)
        description = json.loads(elf_section(plugin.strip(), ".qzparams"))
        if description["effect"] != name:
            problems.append("%s: the embedded description is of %s" % (plugin, description["effect"]))
        rows = declared(qzfx, short)
        count += len(rows)
        for lang in ("en", "ja"):
            path = os.path.join(handbook, lang, short.lower() + ".html")
            if not os.path.isfile(path):
                problems.append("no page %s for %s" % (path, short))
                continue
            check_page(path, lang, short, rows, description, problems)
    for problem in problems:
        print("params: " + problem, file=sys.stderr)
    print("params: %d effects, %d parameters on %d pages, %d problems" % (len(listed), count, 2 * len(listed),
                                                                          len(problems)))
    return 1 if problems or len(listed) == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
