"""The effects' parameter descriptions (frame/param_description.h gives their
format), the placeholders that name parameters, and the generated tables."""

import html
import json
import os

LANGS = ("en", "ja")

KIND = {
    "en": {"slider": "slider (integer)", "float slider": "slider (decimal)", "checkbox": "checkbox",
           "colour": "colour", "popup": "popup"},
    "ja": {"slider": "スライダー（整数）", "float slider": "スライダー（小数）", "checkbox": "チェックボックス",
           "colour": "カラー", "popup": "ポップアップ"},
}
WORDS = {
    "en": {"on": "on", "off": "off", "to": "to", "any colour": "any colour",
           "head": ("#", "Name", "Japanese name", "Kind", "Range", "Default", "What it changes"),
           "group": "group", "Group": "Group", "folded": "%s … %s: the same as %s above, at these indices"},
    "ja": {"on": "オン", "off": "オフ", "to": "〜", "any colour": "任意の色",
           "head": ("番号", "名前", "英語名", "種類", "範囲", "初期値", "説明"),
           "group": "グループ", "Group": "グループ", "folded": "%s … %s：内容は上の %s と同じで、番号だけが異なります"},
}


class ParamError(Exception):
    pass


def number(v):
    """A number as qzfx prints it: whole numbers without a point."""
    if float(v).is_integer():
        return str(int(v))
    return repr(float(v))


class Effect:
    def __init__(self, short, description):
        if description.get("format") != "qz-param-description" or description.get("version") != 1:
            raise ParamError("%s: not a parameter description of version 1" % short)
        self.short = short
        self.name = description["effect"]
        self.params = {p["index"]: p for p in description["params"]}
        self.order = [p["index"] for p in description["params"]]

    def rows(self):
        """The indices that have a row in `qzfx params`: all but group ends."""
        return [i for i in self.order if self.params[i]["kind"] != "group end"]

    def param(self, index):
        p = self.params.get(index)
        if p is None or p["kind"] == "group end":
            raise ParamError("%s has no parameter %d" % (self.short, index))
        return p

    def entry(self, index, n, lang="en"):
        p = self.param(index)
        if p["kind"] != "popup":
            raise ParamError("%s parameter %d is not a popup" % (self.short, index))
        entries = p["entries"][lang]
        if not 1 <= n <= len(entries):
            raise ParamError("%s popup %d has no entry %d (it has %d)" % (self.short, index, n, len(entries)))
        return entries[n - 1]


def load(folder, short):
    path = os.path.join(folder, "QZ_%s.json" % short)
    try:
        with open(path, encoding="utf-8") as f:
            return Effect(short, json.load(f))
    except OSError as e:
        raise ParamError("no parameter description for %s: %s" % (short, e))


def _esc(text):
    return html.escape(str(text), quote=False)


def _range(p, lang):
    w = WORDS[lang]
    kind = p["kind"]
    if kind in ("slider", "float slider"):
        lo, hi = p["valid"]
        text = '<span class="lo">%s</span> %s <span class="hi">%s</span>' % (number(lo), w["to"], number(hi))
        if p["slider"] != p["valid"]:
            slider = "%s %s %s" % (number(p["slider"][0]), w["to"], number(p["slider"][1]))
            text += ' <span class="note">(%s %s)</span>' % ("slider" if lang == "en" else "スライダー", slider)
        return text
    if kind == "checkbox":
        return "%s / %s" % (w["on"], w["off"])
    if kind == "colour":
        return w["any colour"]
    if kind == "popup":
        items = []
        for n, text in enumerate(p["entries"][lang], 1):
            other = p["entries"]["ja"][n - 1] if lang == "en" else None
            extra = ' <span class="ja">/ %s</span>' % _esc(other) if other and other != text else ""
            items.append('<li><span class="n">%d</span> <span class="entry">%s</span>%s</li>' % (n, _esc(text), extra))
        return '<ol class="entries">%s</ol>' % "".join(items)
    raise ParamError("unknown kind %r" % kind)


def _default(p, lang):
    w = WORDS[lang]
    kind = p["kind"]
    d = p["default"]
    if kind in ("slider", "float slider"):
        return number(d)
    if kind == "checkbox":
        return w["on"] if d else w["off"]
    if kind == "colour":
        hexa = "#%02x%02x%02x" % tuple(d)
        return '<span class="swatch" style="background:%s"></span><span class="colour">%s</span>' % (hexa, hexa)
    if kind == "popup":
        return '<span class="n">%d</span> <span class="entry">%s</span>' % (d, _esc(p["entries"][lang][d - 1]))
    raise ParamError("unknown kind %r" % kind)


def _row(p, lang):
    other = "ja" if lang == "en" else "en"
    return ('<tr id="p%d"><td class="idx">%d</td><td class="name">%s</td><td class="name2" lang="%s">%s</td>'
            '<td class="kind">%s</td><td class="range">%s</td><td class="default">%s</td>'
            '<td class="about">%s</td></tr>') % (
        p["index"], p["index"], _esc(p["name"][lang]), other, _esc(p["name"][other]),
        KIND[lang][p["kind"]], _range(p, lang), _default(p, lang), _esc(p["about"][lang]))


def table(effect, first, last, lang):
    """The rows of indices first..last, a table per group and one for each run
    of parameters outside groups; returns (html, indices covered)."""
    w = WORDS[lang]
    head = "<thead><tr>%s</tr></thead>" % "".join(
        '<th class="%s">%s</th>' % (c, t) for c, t in zip(
            ("idx", "name", "name2", "kind", "range", "default", "about"), w["head"]))
    indices = [i for i in effect.rows() if first <= i <= last]
    if not indices:
        raise ParamError("%s has no parameters %d-%d" % (effect.short, first, last))
    blocks = []  # [group index or 0, [member indices]]
    for i in indices:
        p = effect.params[i]
        if p["kind"] == "group":
            blocks.append([i, []])
        elif not blocks or blocks[-1][0] != p["group"]:
            blocks.append([p["group"], [i]])
        else:
            blocks[-1][1].append(i)
    out = []
    k = 0
    while k < len(blocks):
        g, members = blocks[k]
        # Groups that repeat this one in all but their name and indices are
        # shown as one table of indices below it.
        same = []
        while g and k + 1 + len(same) < len(blocks):
            h, others = blocks[k + 1 + len(same)]
            if not h or _signature(effect, h, others) != _signature(effect, g, members):
                break
            same.append((h, others))
        caption = ""
        cls = "params"
        if g:
            gp = effect.params[g]
            caption = ('<caption id="p%d"><span class="gname">%s</span>%s'
                       ' <span class="gidx">%s %d</span><span class="gabout">%s</span></caption>') % (
                g, _esc(gp["name"][lang]), _other_name(gp, lang), w["group"], g, _esc(gp["about"][lang]))
            cls += " group"
        out.append('<div class="table-wrap"><table class="%s">%s%s<tbody>%s</tbody></table></div>' % (
            cls, caption, head, "".join(_row(effect.params[i], lang) for i in members)))
        if same:
            out.append(_folded(effect, g, members, same, lang))
        k += 1 + len(same)
    return '<div class="param-tables">%s</div>' % "\n".join(out), indices


def _other_name(group, lang):
    """A group's name in the other language, where it is another name."""
    other = "ja" if lang == "en" else "en"
    if group["name"][other] == group["name"][lang]:
        return ""
    return ' <span class="gname2" lang="%s">%s</span>' % (other, _esc(group["name"][other]))


def _signature(effect, group, members):
    """What a group declares but for its own name and the indices."""
    def plain(p):
        return {k: v for k, v in p.items() if k not in ("index", "group")}
    g = {k: v for k, v in plain(effect.params[group]).items() if k != "name"}
    return json.dumps([g] + [plain(effect.params[i]) for i in members], sort_keys=True, ensure_ascii=False)


def _folded(effect, base, members, same, lang):
    w = WORDS[lang]
    first, last = effect.params[same[0][0]], effect.params[same[-1][0]]
    gb = effect.params[base]
    head = '<th class="gname">%s</th>' % w["Group"] + "".join(
        '<th>%s</th>' % _esc(effect.params[i]["name"][lang]) for i in members)
    rows = []
    for h, others in same:
        gp = effect.params[h]
        cells = "".join('<td class="idx" id="p%d" data-as="%d">%d</td>' % (i, j, i) for i, j in zip(others, members))
        rows.append('<tr><th id="p%d" data-as="%d"><span class="gname">%s</span>%s <span class="gidx">%s %d</span>'
                    '</th>%s</tr>' % (h, base, _esc(gp["name"][lang]), _other_name(gp, lang), w["group"], h, cells))
    caption = w["folded"] % (_esc(first["name"][lang]), _esc(last["name"][lang]), _esc(gb["name"][lang]))
    return ('<div class="table-wrap"><table class="params folded"><caption>%s</caption><thead><tr>%s</tr></thead>'
            '<tbody>%s</tbody></table></div>') % (caption, head, "".join(rows))
