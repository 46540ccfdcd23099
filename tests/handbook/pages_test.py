#!/usr/bin/env python3
"""Every page of the handbook as a reader sees it: opened from disk in headless
Chromium, every image must have loaded, every link lead to a file of the
handbook (and to an element of it where it names one), the style sheet have
loaded and no page be wider than the window. A screenshot of each page is kept.

  pages_test.py HANDBOOK_DIR SCREENSHOT_DIR [--browser PATH]

Talks to the browser over --remote-debugging-pipe (file descriptors 3 and 4).
Exit 77 (skipped) when no browser is found, but not under CI (CI set in the
environment), which must run it."""

import argparse
import base64
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

WIDTH = 1400
TIMEOUT = 30

CHECK = r"""
(() => {
  const images = [...document.images].map(i => ({src: i.currentSrc || i.src, ok: i.complete && i.naturalWidth > 0}));
  const links = [...document.querySelectorAll('a[href]')].map(a => a.href);
  const sheets = [...document.querySelectorAll('link[rel=stylesheet]')].map(l => ({href: l.href, ok: !!l.sheet}));
  const ids = [...document.querySelectorAll('[id]')].map(e => e.id);
  return {images, links, sheets, ids, width: document.documentElement.scrollWidth, window: window.innerWidth,
          height: document.documentElement.scrollHeight, title: document.title};
})()
"""


class Browser:
    def __init__(self, program):
        self.profile = tempfile.mkdtemp(prefix="qz-chromium-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        args = [program, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-quic", "--hide-scrollbars",
                "--user-data-dir=" + self.profile, "--remote-debugging-pipe", "--font-render-hinting=none"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.append("--no-sandbox")  # the browser will not start as root otherwise

        def fds():
            # Through fresh numbers first: either end may already be 3 or 4.
            r, w = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(r, 3)
            os.dup2(w, 4)

        self.proc = subprocess.Popen(args + ["about:blank"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, pass_fds=(3, 4),
                                     preexec_fn=fds)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def _read(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                raise TimeoutError("the browser did not answer in time")
            ready, _, _ = select.select([self.from_browser], [], [], 1.0)
            if ready:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise RuntimeError("the browser closed its pipe (exit %s)" % self.proc.poll())
                self.buffer += chunk
        message, _, self.buffer = self.buffer.partition(b"\0")
        return json.loads(message)

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + TIMEOUT
        while True:
            reply = self._read(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply["result"]
            self.events.append(reply)

    def wait_event(self, method, session):
        deadline = time.monotonic() + TIMEOUT
        while True:
            for i, e in enumerate(self.events):
                if e.get("method") == method and e.get("sessionId") == session:
                    del self.events[i]
                    return e
            self.events.append(self._read(deadline))

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)


def ids_of(path, cache={}):
    if path not in cache:
        with open(path, encoding="utf-8") as f:
            cache[path] = set(re.findall(r'\sid="([^"]+)"', f.read()))
    return cache[path]


def check_link(href, root):
    url = urllib.parse.urlsplit(href)
    if url.scheme != "file":
        return "not a file of the handbook: %s" % href
    path = urllib.request.url2pathname(url.path)
    if not os.path.realpath(path).startswith(os.path.realpath(root) + os.sep):
        return "outside the handbook: %s" % href
    if not os.path.isfile(path):
        return "no such file: %s" % href
    if url.fragment and path.endswith(".html") and url.fragment not in ids_of(path):
        return "no element %s in %s" % (url.fragment, os.path.relpath(path, root))
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("handbook")
    ap.add_argument("screenshots")
    ap.add_argument("--browser")
    args = ap.parse_args()
    program = args.browser or shutil.which("chromium") or shutil.which("chromium-browser")
    if not program:
        if os.environ.get("CI"):
            print("pages: no chromium on PATH", file=sys.stderr)
            return 1
        print("pages: no chromium on PATH: skipped")
        return 77
    root = os.path.abspath(args.handbook)
    pages = sorted(os.path.relpath(os.path.join(d, f), root)
                   for d, _, files in os.walk(root) for f in files if f.endswith(".html"))
    if not pages:
        print("pages: no pages in %s" % root, file=sys.stderr)
        return 1
    os.makedirs(args.screenshots, exist_ok=True)
    for old in os.listdir(args.screenshots):
        if old.endswith(".png"):
            os.remove(os.path.join(args.screenshots, old))
    failures = []
    browser = Browser(program)
    try:
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        browser.call("Page.enable", session=session)
        for page in pages:
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": WIDTH, "height": 900, "deviceScaleFactor": 1, "mobile": False}, session)
            url = "file://" + urllib.request.pathname2url(os.path.join(root, page))
            browser.events.clear()
            nav = browser.call("Page.navigate", {"url": url}, session)
            if nav.get("errorText"):
                failures.append("%s: %s" % (page, nav["errorText"]))
                continue
            browser.wait_event("Page.loadEventFired", session)
            state = browser.call("Runtime.evaluate", {"expression": CHECK, "returnByValue": True},
                                 session)["result"]["value"]
            problems = []
            for image in state["images"]:
                if not image["ok"]:
                    problems.append("image did not load: %s" % image["src"])
            for sheet in state["sheets"]:
                if not sheet["ok"]:
                    problems.append("style sheet did not load: %s" % sheet["href"])
            if not state["sheets"]:
                problems.append("no style sheet")
            for href in state["links"]:
                problem = check_link(href, root)
                if problem:
                    problems.append(problem)
            if state["width"] > state["window"]:
                problems.append("wider than the window: %d px in %d" % (state["width"], state["window"]))
            failures += ["%s: %s" % (page, p) for p in problems]
            height = min(state["height"], 16000)
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": WIDTH, "height": height, "deviceScaleFactor": 1, "mobile": False}, session)
            shot = browser.call("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True},
                                session)
            name = page[:-len(".html")].replace(os.sep, "-") + ".png"
            with open(os.path.join(args.screenshots, name), "wb") as f:
                f.write(base64.b64decode(shot["data"]))
            print("pages: %s: %d images, %d links%s" % (page, len(state["images"]), len(state["links"]),
                                                      ", FAILED" if problems else ""))
    finally:
        browser.close()
    for failure in failures:
        print("pages: " + failure, file=sys.stderr)
    print("pages: %d pages, %d problems; screenshots in %s" % (len(pages), len(failures), args.screenshots))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
