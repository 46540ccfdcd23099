"""The pictures of docs/pictures.json: the inputs made or copied, every panel
rendered by qzfx with the command the page prints, and a preset file beside
it that does the same."""

import concurrent.futures
import json
import os
import re
import shutil
import struct
import subprocess

# Words a reader can type as they stand in sh, cmd and PowerShell alike.
_PLAIN_WORD = re.compile(r"[A-Za-z0-9_@%+=:,./-][A-Za-z0-9_@%+=:,./#-]*")


class FigureError(Exception):
    pass


def command_text(argv):
    words = []
    for word in argv:
        if _PLAIN_WORD.fullmatch(word):
            words.append(word)
        elif re.fullmatch(r'[^"$`\\!%^&|<>]*', word):
            words.append('"%s"' % word)
        else:
            raise FigureError("cannot print %r so that every shell reads it alike" % word)
    return " ".join(words)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise FigureError("%s is not a PNG file" % path)
    return struct.unpack(">II", head[16:24])


def _value(text):
    """A --set value as a preset holds it: numbers as numbers, the rest as text."""
    if re.fullmatch(r"-?\d+", text):
        return int(text)
    if re.fullmatch(r"-?\d+\.\d+", text):
        return float(text)
    return text


def _settings(sets, where):
    out = {}
    for s in sets:
        key, sep, value = s.partition("=")
        if not sep or not key:
            raise FigureError("%s: %r is not KEY=VALUE" % (where, s))
        out[key] = _value(value)
    return out


class Panel:
    def __init__(self, spec, figure, recipe):
        self.label = spec["label"]
        self.input = bool(spec.get("input"))
        self.id = spec.get("id")
        where = "figure %s" % figure.id
        if self.input:
            self.file = figure.input_file
            return
        if not self.id or not re.fullmatch(r"[a-z0-9-]+", self.id):
            raise FigureError("%s: a panel without a proper id" % where)
        self.file = self.id + ".png"
        self.preset_file = self.id + ".json"
        if "chain" in spec:
            argv = ["render", figure.input_file, self.file]
            preset = []
            for step in spec["chain"]:
                recipe.effect_known(step["effect"], where)
                argv += ["--effect", step["effect"]]
                for s in step.get("set", []):
                    argv += ["--set", s]
                preset.append({"effect": step["effect"], "settings": _settings(step.get("set", []), where)})
        elif "set" in spec:
            argv = ["render", figure.effect, figure.input_file, self.file]
            for s in spec["set"]:
                argv += ["--set", s]
            preset = {"effect": figure.effect, "settings": _settings(spec["set"], where)}
        else:
            raise FigureError("%s: panel %s has neither set nor chain" % (where, self.id))
        self.argv = argv
        self.command = command_text(["qzfx"] + argv)
        self.preset = preset
        self.preset_text = json.dumps(preset, ensure_ascii=False)
        self.preset_command = command_text(["qzfx", "render", figure.input_file, self.file,
                                            "--preset", self.preset_file])


class Figure:
    def __init__(self, spec, page, recipe):
        self.id = spec["id"]
        self.page = page
        self.effect = recipe.pages[page]["effect"]
        if spec["input"] not in recipe.inputs:
            raise FigureError("figure %s: unknown input %r" % (self.id, spec["input"]))
        self.input_file = recipe.input_files[spec["input"]]
        self.zoom = int(spec.get("zoom", 1))
        if self.zoom < 1:
            raise FigureError("figure %s: zoom %r" % (self.id, spec.get("zoom")))
        self.backdrop = spec.get("backdrop", "checker")
        if self.backdrop != "checker" and not re.fullmatch(r"#[0-9a-fA-F]{6}", self.backdrop):
            raise FigureError("figure %s: backdrop %r" % (self.id, self.backdrop))
        self.caption = spec["caption"]
        self.panels = [Panel(p, self, recipe) for p in spec["panels"]]


class Recipe:
    def __init__(self, path, effects):
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        if data.get("format") != 1:
            raise FigureError("%s: format %r, not 1" % (path, data.get("format")))
        self.effects = effects
        self.inputs = data["inputs"]
        self.input_files = {}
        for name, spec in self.inputs.items():
            if "file" in spec:
                self.input_files[name] = os.path.basename(spec["file"])
            elif "handbook" in spec:
                self.input_files[name] = spec["handbook"] + ".png"
            else:
                raise FigureError("input %s: neither file nor handbook" % name)
        if len(set(self.input_files.values())) != len(self.input_files):
            raise FigureError("two inputs share a file name")
        self.pages = data["pages"]
        self.figures = {}
        for page, entry in self.pages.items():
            self.effect_known(entry["effect"], "page " + page)
            for spec in entry["figures"]:
                if spec["id"] in self.figures:
                    raise FigureError("figure id %s twice" % spec["id"])
                self.figures[spec["id"]] = Figure(spec, page, self)
        files = list(self.input_files.values())
        for fig in self.figures.values():
            files += [p.file for p in fig.panels if not p.input]
        if len(set(files)) != len(files):
            raise FigureError("two panels, or a panel and an input, share a file name")

    def effect_known(self, effect, where):
        if effect not in self.effects:
            raise FigureError("%s: unknown effect %r" % (where, effect))

    def render(self, source_dir, folder, qzfx, maker, jobs):
        """Makes every picture in folder; qzfx and maker are command prefixes."""
        os.makedirs(folder, exist_ok=True)
        made = sorted(s["handbook"] for s in self.inputs.values() if "handbook" in s)
        if made:
            run(maker + [folder] + made, folder, "the handbook samples")
        for name, spec in self.inputs.items():
            if "file" in spec:
                shutil.copyfile(os.path.join(source_dir, spec["file"]), os.path.join(folder, self.input_files[name]))
        panels = [p for f in self.figures.values() for p in f.panels if not p.input]
        for p in panels:
            with open(os.path.join(folder, p.preset_file), "w", encoding="utf-8") as f:
                f.write(json.dumps(p.preset, ensure_ascii=False, indent=2) + "\n")
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            futures = [pool.submit(run, qzfx + p.argv, folder, p.command) for p in panels]
            for future in futures:
                future.result()
        for fig in self.figures.values():
            for p in fig.panels:
                p.size = png_size(os.path.join(folder, p.file))


def run(argv, cwd, what):
    try:
        done = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=300)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise FigureError("%s: %s" % (what, e))
    if done.returncode != 0:
        raise FigureError("%s failed (exit %d): %s" % (what, done.returncode,
                                                      done.stderr.decode("utf-8", "replace").strip()))
