"""The Markdown of docs/README.md as HTML: headings, paragraphs, bullet and
numbered lists, pipe tables, fenced code, inline code, bold, italic and links
to other pages. Placeholders are left to the caller: every {{...}} in running
text is handed to `inline_value`, and a paragraph that is nothing but one
placeholder to `block_value`, so that tables and figures stand as blocks."""

import html
import re

PLACEHOLDER = re.compile(r"\{\{([^{}]*)\}\}")
_BLOCK_PLACEHOLDER = re.compile(r"^\{\{([^{}]*)\}\}$")
_HEADING = re.compile(r"^(#{1,4}) +(.+?) *$")
_BULLET = re.compile(r"^- +(.*)$")
_NUMBERED = re.compile(r"^(\d+)\. +(.*)$")
_CJK = re.compile(r"[\u3000-\u30ff\u3400-\u9fff\uff00-\uffef]")


class MarkdownError(Exception):
    pass


def _join(lines):
    """One paragraph from its lines: a line break is a space, except between
    two Japanese characters, where it is nothing."""
    text = ""
    for line in lines:
        line = line.strip()
        if text and not (_CJK.match(text[-1]) and _CJK.match(line[:1] or " ")):
            text += " "
        text += line
    return text


class Converter:
    """inline_value(placeholder) -> HTML; block_value(placeholder) -> HTML or
    None when the placeholder is not a block; link(target) -> href or raises."""

    def __init__(self, inline_value, block_value, link):
        self.inline_value = inline_value
        self.block_value = block_value
        self.link = link
        self.headings = []

    def inline(self, text):
        out = []
        pos = 0
        # Code spans first: nothing inside them is markup.
        for m in re.finditer(r"`([^`]+)`", text):
            out.append(self._markup(text[pos:m.start()]))
            out.append("<code>" + self._placeholders_escaped(m.group(1)) + "</code>")
            pos = m.end()
        out.append(self._markup(text[pos:]))
        return "".join(out)

    def _placeholders_escaped(self, text):
        out = []
        pos = 0
        for m in PLACEHOLDER.finditer(text):
            out.append(html.escape(text[pos:m.start()], quote=False))
            out.append(self.inline_value(m.group(0)))
            pos = m.end()
        out.append(html.escape(text[pos:], quote=False))
        return "".join(out)

    def _markup(self, text):
        # Placeholders become private-use marks while the markup is read, so
        # that a name holding * or [ cannot turn into markup.
        values = []

        def mark(m):
            values.append(self.inline_value(m.group(0)))
            return "\ue000%d\ue001" % (len(values) - 1)

        text = PLACEHOLDER.sub(mark, text)
        if "{{" in text or "}}" in text:
            raise MarkdownError("a placeholder is not closed: " + text)
        text = html.escape(text, quote=False)

        def link(m):
            return '<a href="%s">%s</a>' % (html.escape(self.link(m.group(2))), m.group(1))

        text = re.sub(r"\[([^\]]+)\]\(([^)\s]+)\)", link, text)
        text = re.sub(r"\*\*(.+?)\*\*", r"<strong>\1</strong>", text)
        text = re.sub(r"(?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*])", r"<em>\1</em>", text)
        return re.sub("\ue000(\\d+)\ue001", lambda m: values[int(m.group(1))], text)

    def convert(self, source):
        lines = source.split("\n")
        out = []
        i = 0
        while i < len(lines):
            line = lines[i]
            if not line.strip():
                i += 1
                continue
            if line.startswith("```"):
                body = []
                i += 1
                while i < len(lines) and not lines[i].startswith("```"):
                    body.append(lines[i])
                    i += 1
                if i == len(lines):
                    raise MarkdownError("a code block is not closed")
                i += 1
                out.append("<pre><code>" + self._placeholders_escaped("\n".join(body)) + "</code></pre>")
                continue
            m = _HEADING.match(line)
            if m:
                level = len(m.group(1))
                body = self.inline(m.group(2))
                self.headings.append((level, body))
                if level == 1:
                    out.append("<h1>%s</h1>" % body)
                else:
                    anchor = "s%d" % len(self.headings)
                    out.append('<h%d id="%s">%s</h%d>' % (level, anchor, body, level))
                i += 1
                continue
            if line.startswith("|"):
                rows = []
                while i < len(lines) and lines[i].startswith("|"):
                    rows.append([c.strip() for c in lines[i].strip().strip("|").split("|")])
                    i += 1
                if len(rows) < 2 or not all(re.fullmatch(r":?-+:?", c) for c in rows[1]):
                    raise MarkdownError("a table without its header line: " + lines[i - len(rows)])
                head = "".join("<th>%s</th>" % self.inline(c) for c in rows[0])
                body = "".join("<tr>%s</tr>" % "".join("<td>%s</td>" % self.inline(c) for c in r) for r in rows[2:])
                out.append('<table class="plain"><thead><tr>%s</tr></thead><tbody>%s</tbody></table>' % (head, body))
                continue
            if _BULLET.match(line) or _NUMBERED.match(line):
                out.append(self._list(lines, i))
                i = self._list_end
                continue
            para = []
            while i < len(lines) and lines[i].strip() and not self._starts_block(lines[i]):
                para.append(lines[i])
                i += 1
            text = _join(para)
            m = _BLOCK_PLACEHOLDER.match(text)
            block = self.block_value(text) if m else None
            out.append(block if block is not None else "<p>%s</p>" % self.inline(text))
        return "\n".join(out)

    @staticmethod
    def _starts_block(line):
        return bool(line.startswith("```") or line.startswith("|") or _HEADING.match(line)
                    or _BULLET.match(line) or _NUMBERED.match(line))

    def _list(self, lines, i):
        numbered = bool(_NUMBERED.match(lines[i]))
        items = []
        while i < len(lines):
            line = lines[i]
            m = (_NUMBERED if numbered else _BULLET).match(line)
            if m:
                items.append([m.group(m.lastindex)])
                i += 1
            elif line.startswith(" ") and line.strip() and items:
                items[-1].append(line)
                i += 1
            else:
                break
        self._list_end = i
        tag = "ol" if numbered else "ul"
        return "<%s>%s</%s>" % (tag, "".join("<li>%s</li>" % self.inline(_join(item)) for item in items), tag)
