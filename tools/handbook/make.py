#!/usr/bin/env python3
"""Makes the compositors' handbook: static HTML in English and Japanese from
the hand-written pages of docs/, the effects' parameter descriptions and
pictures that qzfx renders from docs/pictures.json (docs/README.md).

  make.py --source ROOT --descriptions DIR --qzfx QZFX --samples-maker MAKER
          --out DIR [--emulator PROGRAM] [--version V] [--jobs N]

The pages work from disk without network or script. Fails, naming the file,
on a placeholder it does not know, a parameter missing from its page's
tables, a figure placed wrongly, or a render that fails."""

import argparse
import html
import json
import os
import re
import shutil
import sys
import tempfile

# Run from the build, which leaves nothing in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import figures  # noqa: E402
import markdown  # noqa: E402
import params  # noqa: E402

LANGS = params.LANGS
OTHER = {"en": "ja", "ja": "en"}
LANG_NAME = {"en": "English", "ja": "日本語"}
TEXT = {
    "en": {"handbook": "QZ Effects handbook", "contents": "Effects", "made": "How to repeat these pictures",
           "from": "(from the picture %s, in the folder pictures of the handbook)",
           "preset": "or with the preset", "in_host": "In the host", "menu": "effect menu",
           "ofx": "OpenFX hosts", "version": "QZ Effects %s", "zoom": "shown at %d×",
           "input": "input", "top": "Handbook"},
    "ja": {"handbook": "QZ Effects ハンドブック", "contents": "エフェクト", "made": "この図の作り方",
           "from": "（元画像 %s はハンドブックの pictures フォルダーにあります）",
           "preset": "プリセットでは", "in_host": "ホストでは", "menu": "エフェクトメニュー",
           "ofx": "OpenFX のホスト", "version": "QZ Effects %s", "zoom": "%d 倍で表示",
           "input": "元画像", "top": "ハンドブック"},
}


class HandbookError(Exception):
    pass


def esc(text):
    return html.escape(str(text), quote=True)


class Handbook:
    def __init__(self, args):
        self.args = args
        self.docs = os.path.join(args.source, "docs")
        self.out = args.out
        self.effects = {}
        recipe_path = os.path.join(self.docs, "pictures.json")
        with open(recipe_path, encoding="utf-8") as f:
            shorts = [entry["effect"] for entry in json.load(f)["pages"].values()]
        for short in shorts:
            self.effects[short] = params.load(args.descriptions, short)
        self.recipe = figures.Recipe(recipe_path, self.effects)
        self.pages = list(self.recipe.pages)  # file names without .md
        self.order = self._index_order()

    def _index_order(self):
        # The pages in the order the English index lists them.
        with open(os.path.join(self.docs, "en", "index.md"), encoding="utf-8") as f:
            linked = re.findall(r"\]\(([a-z]+)\.md\)", f.read())
        missing = [p for p in self.pages if p not in linked]
        if missing:
            raise HandbookError("docs/en/index.md does not link %s" % ", ".join(missing))
        return [p for p in linked if p in self.pages]

    # --- placeholders

    def _effect(self, name, where):
        effect = self.effects.get(name)
        if effect is None:
            raise HandbookError("%s: unknown effect %r" % (where, name))
        return effect

    def _int(self, text, where):
        if not re.fullmatch(r"\d+", text):
            raise HandbookError("%s: %r is not a number" % (where, text))
        return int(text)

    def inline_value(self, placeholder, where):
        parts = placeholder[2:-2].split(":")
        at = "%s: %s" % (where, placeholder)
        try:
            if parts[0] == "param" and len(parts) == 3:
                effect = self._effect(parts[1], at)
                return esc(effect.param(self._int(parts[2], at))["name"]["en"])
            if parts[0] == "entry" and len(parts) == 4:
                effect = self._effect(parts[1], at)
                return esc(effect.entry(self._int(parts[2], at), self._int(parts[3], at)))
        except params.ParamError as e:
            raise HandbookError("%s: %s" % (at, e))
        if parts[0] in ("table", "figure"):
            raise HandbookError("%s: must stand alone as a paragraph" % at)
        raise HandbookError("%s: unknown placeholder" % at)

    def plain(self, text, where):
        """A label or caption of pictures.json: text with inline placeholders."""
        conv = markdown.Converter(lambda p: self.inline_value(p, where), lambda p: None, self._no_link(where))
        try:
            return conv.inline(text)
        except markdown.MarkdownError as e:
            raise HandbookError("%s: %s" % (where, e))

    @staticmethod
    def _no_link(where):
        def link(target):
            raise HandbookError("%s: link %s in a picture's text" % (where, target))
        return link

    # --- pages

    def page(self, name, lang):
        src = os.path.join(self.docs, lang, name + ".md")
        where = os.path.relpath(src, self.args.source)
        with open(src, encoding="utf-8") as f:
            text = f.read()
        entry = self.recipe.pages.get(name)
        effect = self.effects[entry["effect"]] if entry else None
        covered = []
        placed = []

        def block(placeholder):
            parts = placeholder[2:-2].split(":")
            at = "%s: %s" % (where, placeholder)
            if parts[0] == "table" and len(parts) == 3:
                if effect is None or parts[1] != effect.short:
                    raise HandbookError("%s: a table of another effect than the page's" % at)
                m = re.fullmatch(r"(\d+)-(\d+)", parts[2])
                if not m:
                    raise HandbookError("%s: not FIRST-LAST" % at)
                try:
                    body, indices = params.table(effect, int(m.group(1)), int(m.group(2)), lang)
                except params.ParamError as e:
                    raise HandbookError("%s: %s" % (at, e))
                covered.extend(indices)
                return body
            if parts[0] == "figure" and len(parts) == 2:
                fig = self.recipe.figures.get(parts[1])
                if fig is None or fig.page != name:
                    raise HandbookError("%s: not a figure of this page in pictures.json" % at)
                placed.append(fig.id)
                return self.figure(fig, lang)
            return None

        def link(target):
            m = re.fullmatch(r"([a-z]+)\.md(#[a-z0-9-]+)?", target)
            if not m or (m.group(1) not in self.pages and m.group(1) != "index"):
                raise HandbookError("%s: link to %s, not a page of the handbook" % (where, target))
            return m.group(1) + ".html" + (m.group(2) or "")

        conv = markdown.Converter(lambda p: self.inline_value(p, where), block, link)
        try:
            body = conv.convert(text)
        except markdown.MarkdownError as e:
            raise HandbookError("%s: %s" % (where, e))
        if effect is not None:
            twice = sorted({i for i in covered if covered.count(i) > 1})
            missing = [i for i in effect.rows() if i not in covered]
            if twice:
                raise HandbookError("%s: parameters in two tables: %s" % (where, twice))
            if missing:
                raise HandbookError("%s: parameters of %s in no table: %s" % (where, effect.short, missing))
            wanted = [f["id"] for f in entry["figures"]]
            if sorted(placed) != sorted(wanted):
                raise HandbookError("%s: figures placed %s, pictures.json has %s" % (where, placed, wanted))
        title = re.sub("<[^>]+>", "", conv.headings[0][1]) if conv.headings else name
        return self.wrap(name, lang, title, body, effect)

    def figure(self, fig, lang):
        t = TEXT[lang]
        where = "docs/pictures.json: figure %s" % fig.id
        panels = []
        made = []
        for p in fig.panels:
            label = self.plain(p.label[lang], where)
            w, h = p.size
            backdrop = ' style="background:%s"' % fig.backdrop if fig.backdrop != "checker" else ""
            cls = "shot checker" if fig.backdrop == "checker" else "shot"
            pixel = " pixelated" if fig.zoom > 1 else ""
            panels.append(
                '<div class="panel"%s><div class="%s"%s><img class="pic%s" src="../pictures/%s" width="%d" '
                'height="%d" alt="%s"></div><div class="label">%s</div></div>' % (
                    ' style="max-width:%dpx"' % (w * fig.zoom), cls, backdrop, pixel, esc(p.file),
                    w * fig.zoom, h * fig.zoom, esc(re.sub("<[^>]+>", "", html.unescape(label))), label))
            if not p.input:
                made.append(
                    '<li><span class="for">%s</span><pre class="cmd"><code>%s</code></pre>'
                    '<div class="preset">%s <a href="../pictures/%s">%s</a>: <code>%s</code></div></li>' % (
                        label, esc(p.command), t["preset"], esc(p.preset_file), esc(p.preset_file),
                        esc(p.preset_text)))
        zoom = '<span class="zoom">%s</span> ' % (t["zoom"] % fig.zoom) if fig.zoom > 1 else ""
        caption = self.plain(fig.caption[lang], where)
        return ('<figure class="fig" id="%s"><div class="panels">%s</div><figcaption>%s%s</figcaption>'
                '<div class="made"><div class="made-title">%s <span class="from">%s</span></div><ul>%s</ul></div>'
                '</figure>') % (
            esc(fig.id), "".join(panels), zoom, caption, t["made"],
            t["from"] % ('<a href="../pictures/%s">%s</a>' % (esc(fig.input_file), esc(fig.input_file))), "".join(made))

    def nav(self, current, lang):
        items = ['<li%s><a href="index.html">%s</a></li>' % (' class="here"' if current == "index" else "",
                                                             TEXT[lang]["top"])]
        for name in self.order:
            short = self.recipe.pages[name]["effect"]
            items.append('<li%s><a href="%s.html">%s</a></li>' % (
                ' class="here"' if name == current else "", name, esc(short)))
        return '<nav class="effects" aria-label="%s"><ul>%s</ul></nav>' % (TEXT[lang]["contents"], "".join(items))

    def wrap(self, name, lang, title, body, effect):
        t = TEXT[lang]
        other = OTHER[lang]
        where = ""
        if effect is not None:
            where = ('<p class="where">%s: %s › <code>-+-QZ Effects-+-</code> › <code>%s</code> · %s: '
                     '<code>QZ Effects</code> › <code>%s</code></p>') % (
                t["in_host"], t["menu"], esc(effect.name), t["ofx"], esc(effect.short))
            body = re.sub(r"(</h1>)", r"\1" + where.replace("\\", "\\\\"), body, count=1)
        page_title = title if name == "index" else "%s · %s" % (title, t["handbook"])
        return PAGE.format(
            lang=lang, title=esc(page_title), handbook=t["handbook"], nav=self.nav(name, lang),
            switch='<a class="lang" href="../%s/%s.html" hreflang="%s" lang="%s">%s</a>' % (
                other, name, other, other, LANG_NAME[other]),
            body=body, footer=esc(t["version"] % self.args.version), css="../style.css", home="../index.html")

    def landing(self):
        cols = []
        for lang in LANGS:
            with open(os.path.join(self.docs, lang, "index.md"), encoding="utf-8") as f:
                text = f.read()
            title = re.search(r"^# (.+)$", text, re.M).group(1)
            rows = []
            for m in re.finditer(r"^\| \[([A-Za-z]+)\]\(([a-z]+)\.md\) \| (.+?) \|$", text, re.M):
                rows.append('<li><a href="%s/%s.html">%s</a><span>%s</span></li>' % (
                    lang, m.group(2), esc(m.group(1)), esc(m.group(3))))
            cols.append(('<section lang="%s"><h2><a href="%s/index.html">%s</a></h2><ul class="list">%s</ul>'
                         '</section>') % (lang, lang, esc(title), "".join(rows)))
        return LANDING.format(cols="".join(cols), version=esc(self.args.version))

    def make(self):
        out = self.out
        tmp = tempfile.mkdtemp(prefix=".handbook-", dir=os.path.dirname(os.path.abspath(out)) or ".")
        try:
            emulator = [self.args.emulator] if self.args.emulator else []
            self.recipe.render(self.args.source, os.path.join(tmp, "pictures"), emulator + [self.args.qzfx],
                               emulator + [self.args.samples_maker], self.args.jobs)
            for lang in LANGS:
                os.makedirs(os.path.join(tmp, lang))
                for name in ["index"] + self.pages:
                    with open(os.path.join(tmp, lang, name + ".html"), "w", encoding="utf-8") as f:
                        f.write(self.page(name, lang))
            with open(os.path.join(tmp, "index.html"), "w", encoding="utf-8") as f:
                f.write(self.landing())
            shutil.copyfile(os.path.join(os.path.dirname(os.path.abspath(__file__)), "style.css"),
                            os.path.join(tmp, "style.css"))
            if os.path.isdir(out):
                shutil.rmtree(out)
            os.replace(tmp, out)
        finally:
            if os.path.isdir(tmp):
                shutil.rmtree(tmp)


PAGE = """<!DOCTYPE html>
<html lang="{lang}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<link rel="stylesheet" href="{css}">
</head>
<body>
<header class="top"><a class="home" href="{home}">{handbook}</a>{switch}</header>
{nav}
<main>
{body}
</main>
<footer>{footer}</footer>
</body>
</html>
"""

LANDING = """<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>QZ Effects: ハンドブック / handbook</title>
<link rel="stylesheet" href="style.css">
</head>
<body class="landing">
<header class="top"><span class="home" lang="en">QZ Effects {version}</span></header>
<main>
<h1>QZ Effects <span>ハンドブック / handbook</span></h1>
<div class="langs">{cols}</div>
</main>
</body>
</html>
"""


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--source", required=True, help="the repository's top folder")
    ap.add_argument("--descriptions", required=True, help="the folder of QZ_<Effect>.json")
    ap.add_argument("--qzfx", required=True)
    ap.add_argument("--samples-maker", required=True)
    ap.add_argument("--emulator", help="runs the two programs (wine for a Windows build)")
    ap.add_argument("--out", required=True)
    ap.add_argument("--version", default="")
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 2))
    args = ap.parse_args()
    # The programs run in the pictures' folder, so that the commands the pages
    # print are the commands that ran.
    for name in ("qzfx", "samples_maker", "emulator", "source", "descriptions", "out"):
        value = getattr(args, name)
        if value and os.sep in value:
            setattr(args, name, os.path.abspath(value))
    try:
        Handbook(args).make()
    except (HandbookError, figures.FigureError, params.ParamError) as e:
        print("handbook: %s" % e, file=sys.stderr)
        return 1
    print("handbook: %s" % os.path.join(args.out, "index.html"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
