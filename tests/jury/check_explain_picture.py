#!/usr/bin/env python3
"""mstjury explain's pictures: the SVG that Graphviz lays out, parsed, holds
the two trees with their edge numbers and costs, the exchange's two edges
and the unreached points marked, and the legend; the DOT is what the SVG
was laid out from; on a task too large to draw whole, the SVG holds the part
around the facts. In a build without Graphviz (--no-layout), --svg fails
with status 2 and says how to get the picture, and --dot still works.

  check_explain_picture.py --jury PATH [--launch "wine"] [--no-layout]
"""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
UNUSED_COLOUR = "#1a9a3a"
REPLACED_COLOUR = "#d02020"
UNREACHED_FILL = "#ffd0d0"

HEAVIER = ("6 9\n1 2 3\n2 3 3\n3 4 3\n4 5 3\n5 6 3\n1 6 16\n2 5 9\n3 6 4\n1 4 12\n", "1 2 3 4 6\n", "1 2 3 4 5\n")
APART = ("5 5\n1 2 1\n2 3 1\n3 4 1\n4 5 1\n1 5 2\n", "1 2\n", "1 2 3 4\n")


def write_test(run_dir, files):
    for name, text in zip(("input", "output", "answer"), files):
        with open(os.path.join(run_dir, name), "w") as f:
            f.write(text)


def edges_of(svg_path):
    """Each edge of the SVG: (end points, label, stroke colour)."""
    root = ET.parse(svg_path).getroot()
    edges, nodes = [], {}
    for g in root.iter(SVG + "g"):
        title = g.find(SVG + "title")
        if title is None:
            continue
        if g.get("class") == "edge":
            label = " ".join(t.text for t in g.iter(SVG + "text") if t.text)
            path = g.find(".//" + SVG + "path")
            edges.append((title.text, label, path.get("stroke") if path is not None else None))
        elif g.get("class") == "node":
            shape = g.find(SVG + "ellipse")
            nodes[title.text] = shape.get("fill") if shape is not None else None
    return edges, nodes


def check_heavier(options, run_dir, problems):
    write_test(run_dir, HEAVIER)
    run = subprocess.run(options.jury + ["explain", "input", "output", "answer", "--svg", "t.svg", "--dot", "t.dot"],
                         cwd=run_dir, capture_output=True)
    if run.returncode != 0 or run.stderr:
        problems.append("heavier tree: status %d, %r" % (run.returncode, run.stderr))
        return
    edges, nodes = edges_of(os.path.join(run_dir, "t.svg"))
    by_ends = {title: (label, colour) for title, label, colour in edges}
    # Edge 5 (5-6, cost 3) replaces listed edge 6 (1-6, cost 16).
    if by_ends.get("p5--p6") != ("5: 3", UNUSED_COLOUR):
        problems.append("the unused edge is drawn as %r" % (by_ends.get("p5--p6"),))
    if by_ends.get("p1--p6") != ("6: 16", REPLACED_COLOUR):
        problems.append("the replaced edge is drawn as %r" % (by_ends.get("p1--p6"),))
    for ends, label in (("p1--p2", "1: 3"), ("p2--p3", "2: 3"), ("p4--p5", "4: 3")):
        if by_ends.get(ends, ("",))[0] != label:
            problems.append("edge %s is drawn as %r" % (ends, by_ends.get(ends)))
    if sorted(n for n in nodes if n.startswith("p")) != ["p%d" % p for p in range(1, 7)]:
        problems.append("the points drawn are %r" % sorted(nodes))
    texts = " ".join(t.text or "" for t in ET.parse(os.path.join(run_dir, "t.svg")).getroot().iter(SVG + "text"))
    for words in ("listed and in the reference", "in the reference only", "unused edge of the exchange"):
        if words not in texts:
            problems.append("the legend lacks %r" % words)
    with open(os.path.join(run_dir, "t.dot")) as f:
        dot = f.read()
    if dot.count(" -- ") != len(edges):
        problems.append("the DOT holds %d edges, the SVG %d" % (dot.count(" -- "), len(edges)))


def check_apart(options, run_dir, problems):
    write_test(run_dir, APART)
    subprocess.run(options.jury + ["explain", "input", "output", "answer", "--svg", "a.svg"], cwd=run_dir,
                   capture_output=True)
    _, nodes = edges_of(os.path.join(run_dir, "a.svg"))
    unreached = sorted(n for n, fill in nodes.items() if fill == UNREACHED_FILL)
    if unreached != ["p4", "p5"]:
        problems.append("points marked unreached: %r, not p4 and p5" % unreached)


def check_large(options, run_dir, problems):
    # A path of 1500 points, cost 1 an edge, and a chord 1-1500 of cost 0
    # that the listed path does without: its exchange drops the heaviest
    # edge on the long way round, and only the part around it is drawn.
    nv = 1500
    lines = ["%d %d" % (nv, nv)] + ["%d %d 1" % (p, p + 1) for p in range(1, nv)] + ["1 %d 0" % nv]
    listing = " ".join(str(k) for k in range(1, nv))
    answer = " ".join(str(k) for k in range(2, nv + 1))
    write_test(run_dir, ("\n".join(lines) + "\n", listing + "\n", answer + "\n"))
    subprocess.run(options.jury + ["explain", "input", "output", "answer", "--svg", "l.svg"], cwd=run_dir,
                   capture_output=True)
    edges, nodes = edges_of(os.path.join(run_dir, "l.svg"))
    points = [n for n in nodes if n.startswith("p")]
    if not 2 <= len(points) <= 50:
        problems.append("the large task's picture draws %d points, not the part around the facts" % len(points))
    if not any(colour == UNUSED_COLOUR and title == "p1--p%d" % nv for title, _, colour in edges):
        problems.append("the large task's picture lacks the exchange's unused edge")


def check_without_layout(options, run_dir, problems):
    write_test(run_dir, HEAVIER)
    run = subprocess.run(options.jury + ["explain", "input", "output", "answer", "--svg", "t.svg", "--dot", "t.dot"],
                         cwd=run_dir, capture_output=True)
    if run.returncode != 2 or b"libgraphviz-dev" not in run.stderr or os.path.exists(os.path.join(run_dir, "t.svg")):
        problems.append("--svg without Graphviz: status %d, %r" % (run.returncode, run.stderr))
    if not os.path.exists(os.path.join(run_dir, "t.dot")):
        problems.append("--dot without Graphviz wrote nothing")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jury", required=True)
    parser.add_argument("--launch", default="")
    parser.add_argument("--no-layout", action="store_true")
    options = parser.parse_args()
    options.jury = shlex.split(options.launch) + [os.path.abspath(options.jury)]
    checks = [check_without_layout] if options.no_layout else [check_heavier, check_apart, check_large]
    failed = 0
    for check in checks:
        problems = []
        with tempfile.TemporaryDirectory() as run_dir:
            check(options, run_dir, problems)
        print(("FAIL %s\n  " % check.__name__ + "\n  ".join(problems)) if problems else "ok   " + check.__name__)
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
