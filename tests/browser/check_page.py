#!/usr/bin/env python3
"""mstjury explain --html in a real browser: headless Chromium opens the
page from a file, with the network off; its DOM must hold the verdict, the
facts and the picture (an inline SVG with the trees' edges), nothing that
loads from elsewhere and no script; its screenshot must show the page, the
exchange's two edges in their colours among it.

  check_page.py --jury PATH [--browser chromium]
"""
import argparse
import html.parser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIP_STATUS = int(os.environ.get("MSTCHECK_SKIP_STATUS", "77"))
TEST = ("6 9\n1 2 3\n2 3 3\n3 4 3\n4 5 3\n5 6 3\n1 6 16\n2 5 9\n3 6 4\n1 4 12\n", "1 2 3 4 6\n", "1 2 3 4 5\n")
VERDICT = "0 - Сума витрат 28 відмінна від очікуваної 15"
EXCHANGE = "exchange: unused edge 5 (5-6, cost 3) replaces listed edge 6 (1-6, cost 16)"
UNUSED_RGB = (0x1A, 0x9A, 0x3A)
REPLACED_RGB = (0xD0, 0x20, 0x20)
BROWSER_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--no-first-run",
                 "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>", "--window-size=1000,900"]


class Dom(html.parser.HTMLParser):
    """The texts of the elements by id, and what the checks ask of the rest."""

    def __init__(self):
        super().__init__()
        self.open_ids, self.texts = [], {}
        self.facts, self.in_fact = [], False
        self.svg, self.edges, self.scripts, self.remote = 0, 0, 0, []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.open_ids.append(attrs.get("id"))
        if tag == "li" and "facts" in self.open_ids:
            self.facts.append("")
            self.in_fact = True
        if tag == "svg" and "picture" in self.open_ids:
            self.svg += 1
        if tag == "g" and attrs.get("class") == "edge":
            self.edges += 1
        if tag == "script":
            self.scripts += 1
        for name in ("src", "href", "xlink:href"):
            if (attrs.get(name) or "").split(":")[0] in ("http", "https", "file", "data"):
                self.remote.append(attrs[name])

    def handle_endtag(self, tag):
        if self.open_ids:
            self.open_ids.pop()
        if tag == "li":
            self.in_fact = False

    def handle_data(self, data):
        for i in self.open_ids:
            if i:
                self.texts[i] = self.texts.get(i, "") + data
        if self.in_fact:
            self.facts[-1] += data


def pixels(png):
    """The RGB(A) rows of a PNG of 8-bit colour, unfiltered."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    at, data, width, height, kind = 8, b"", 0, 0, 0
    while at < len(png):
        size, tag = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + size]
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and kind in (2, 6)
        elif tag == b"IDAT":
            data += body
        at += 12 + size
    step = 3 if kind == 2 else 4
    raw, rows, previous = zlib.decompress(data), [], bytearray(width * step)
    stride = width * step
    for y in range(height):
        kind_of_filter, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up, corner = previous[x], previous[x - step] if x >= step else 0
            if kind_of_filter == 1:
                line[x] = (line[x] + left) & 255
            elif kind_of_filter == 2:
                line[x] = (line[x] + up) & 255
            elif kind_of_filter == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind_of_filter == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, step)])
        previous = line
    return rows


def near(colour, wanted):
    return all(abs(c - w) <= 24 for c, w in zip(colour, wanted))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jury", required=True)
    parser.add_argument("--browser", default="chromium")
    options = parser.parse_args()
    browser = shutil.which(options.browser)
    if browser is None:
        print("Skipping the browser test: %s was not found (Debian: chromium)" % options.browser)
        return SKIP_STATUS
    problems = []
    with tempfile.TemporaryDirectory() as run_dir:
        for name, text in zip(("input", "output", "answer"), TEST):
            with open(os.path.join(run_dir, name), "w") as f:
                f.write(text)
        made = subprocess.run([os.path.abspath(options.jury), "explain", "input", "output", "answer", "--html",
                               "page.html"], cwd=run_dir, capture_output=True)
        if made.returncode != 0 or made.stderr:
            print("FAIL explain --html: status %d, %r" % (made.returncode, made.stderr))
            return 1
        page = "file://" + os.path.join(run_dir, "page.html")
        profile = ["--user-data-dir=" + os.path.join(run_dir, "profile")]
        dumped = subprocess.run([browser] + BROWSER_FLAGS + profile + ["--dump-dom", page], capture_output=True,
                                timeout=120)
        dom = Dom()
        dom.feed(dumped.stdout.decode("utf-8"))
        if dom.texts.get("verdict", "").strip() != VERDICT:
            problems.append("the verdict in the DOM: %r" % dom.texts.get("verdict"))
        if not any(f.startswith(EXCHANGE) for f in dom.facts):
            problems.append("the facts in the DOM: %r" % dom.facts)
        if dom.svg != 1 or dom.edges < 6:
            problems.append("the picture in the DOM: %d svg, %d edges" % (dom.svg, dom.edges))
        if dom.scripts or dom.remote:
            problems.append("the page is not self-contained: %d scripts, %r" % (dom.scripts, dom.remote))
        shot = os.path.join(run_dir, "shot.png")
        subprocess.run([browser] + BROWSER_FLAGS + profile + ["--screenshot=" + shot, page], capture_output=True,
                       timeout=120)
        if not os.path.exists(shot):
            problems.append("no screenshot")
        else:
            with open(shot, "rb") as f:
                rows = pixels(f.read())
            every = [p for row in rows for p in row]
            ink = sum(1 for p in every if max(p) < 200) / len(every)
            if ink < 0.005:
                problems.append("the screenshot is blank: %.4f of it dark" % ink)
            for name, rgb in (("unused", UNUSED_RGB), ("replaced", REPLACED_RGB)):
                if sum(1 for p in every if near(p, rgb)) < 20:
                    problems.append("the screenshot shows no %s edge in its colour" % name)
    if problems:
        print("FAIL\n  " + "\n  ".join(problems))
        return 1
    print("ok   the page in %s: verdict, facts and picture in the DOM, a screenshot that shows them" % options.browser)
    return 0


if __name__ == "__main__":
    sys.exit(main())
