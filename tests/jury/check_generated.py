#!/usr/bin/env python3
"""Checks mstjury on tasks that mstgen writes.

For each task of a group: "mstjury answer" must give exactly the tree that
Kruskal's algorithm here gives with ties to the smaller edge number (and the
same tree as mstgen's own reference, which breaks ties the same way); the
checker must accept that answer as a contestant output against mstgen's
reference; and "mstjury validate" must call the task sound with mstgen's
reference and with its own answer, in one line.

  check_generated.py --generator MSTGEN --jury MSTJURY --checker MSTCHECK GROUP

Groups: ties (small graphs, costs from 0..0 to 0..3, many equal), sizes
(up to 4096 points), planted (tasks into which mstgen plants the edges of
its other contestant outputs), traps (repeated edges, loops, ties and zero
costs, with planted outputs too: the input holds as many of each as asked), largest (4096 points, all 8386560 pairs, costs 0..1000:
about 160 MiB and a few seconds). For the largest, the edges that Kruskal
looks at here are only those no dearer than the answer's dearest edge: the
tree it must find is among them, since no spanning tree has a cheaper
dearest edge than a minimum one.
"""
import argparse
import os
import subprocess
import sys
import tempfile

POINTS_AWARDED = 10
ACCEPTED = ("%d - Все гаразд" % POINTS_AWARDED).encode("cp1251") + b"\r\n"

# (points, edges, largest cost, seed, the kinds of contestant output that
# mstgen plants in the task as well, and its options -r, -l, -t, -z)
GROUPS = {
    "ties": [(2, "all", 0, 1), (5, "all", 0, 2), (5, 9, 1, 3), (12, 30, 0, 4), (12, "all", 1, 5),
             (40, 120, 2, 6), (60, "all", 3, 7), (200, 1000, 1, 8), (300, 3000, 0, 9)],
    "sizes": [(1, 0, 5, 1), (3, 3, 10, 2), (1000, 5000, 1000000000, 3), (2000, 60000, 50, 4),
              (4096, 4095, 2147483647, 5), (4096, 200000, 1000000000, 6)],
    "planted": [(30, 80, 20, 4, "mst2,heavier,disconnected"), (500, 3000, 5, 5, "disconnected"),
                (2000, 20000, 1000000, 6, "disconnected")],
    "largest": [(4096, "all", 1000, 1)],
    "traps": [(2, 1, 9, 1, "", {"-r": 3}), (1, 0, 5, 2, "", {"-l": 2}), (6, 10, 1000, 3, "heavier", {"-r": 4, "-l": 3}),
              (30, 80, 10**9, 4, "mst2,heavier,disconnected", {"-r": 20, "-l": 10, "-t": 3, "-z": 7}),
              (500, 3000, 10**9, 5, "disconnected", {"-r": 500, "-l": 100, "-t": 1}),
              (200, "all", 50, 6, "", {"-z": 19900})],
}


def run(argv, cwd=None):
    return subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True)


def edge_numbers(data):
    return [int(token) for token in data.split()]


def edge_count(path):
    with open(path, "rb") as f:
        return int(f.readline().split()[1])


def edge_lines(path, wanted=lambda k, line: True):
    """(cost, edge number, A, B) of each edge line that WANTED(K, LINE) takes."""
    with open(path, "rb") as f:
        f.readline()
        for k, line in enumerate(f, start=1):
            if wanted(k, line):
                a, b, w = line.split()
                yield int(w), k, int(a), int(b)


def kruskal(points, edges):
    """Edge numbers of the minimum spanning tree, ties to the smaller number."""
    parent = list(range(points + 1))

    def root(p):
        while parent[p] != p:
            parent[p] = parent[parent[p]]
            p = parent[p]
        return p

    tree = []
    for w, k, a, b in sorted(edges):
        ra, rb = root(a), root(b)
        if ra != rb:
            parent[ra] = rb
            tree.append(k)
    return sorted(tree)


def expected_tree(task, points, answer):
    """The tree Kruskal finds here, and the cost of ANSWER; for a large task
    over the edges that cost no more than the dearest edge of ANSWER, once
    ANSWER is found to be a spanning tree."""
    path = os.path.join(task, "input")
    chosen = set(answer)
    if points <= 1000:
        edges = list(edge_lines(path))
        return kruskal(points, edges), sum(w for w, k, _, _ in edges if k in chosen)
    listed = list(edge_lines(path, lambda k, line: k in chosen))
    cost = sum(w for w, _, _, _ in listed)
    if len(listed) != len(answer) or kruskal(points, listed) != answer:
        return None, cost  # not a spanning tree of the task
    dearest = max(w for w, _, _, _ in listed)
    digits = len(str(dearest))
    # A cost with more digits than the dearest one is dearer, and most lines
    # are passed over by that test alone.
    return kruskal(points, [e for e in edge_lines(path, lambda k, line: len(line) - line.rfind(b" ") - 2 <= digits)
                            if e[0] <= dearest]), cost


def check_task(tools, task, points, problems):
    answered = run([tools.jury, "answer", os.path.join(task, "input")])
    if answered.returncode != 0 or answered.stderr:
        problems.append("answer: status %d, %r" % (answered.returncode, answered.stderr[:300]))
        return
    answer = edge_numbers(answered.stdout)
    if answered.stdout and not answered.stdout.endswith(b"\n"):
        problems.append("answer: no line end at the end")
    if answer != sorted(answer):
        problems.append("answer: edge numbers not ascending")
    with open(os.path.join(task, "jury"), "wb") as f:
        f.write(answered.stdout)
    expected, cost = expected_tree(task, points, answer)
    if expected != answer:
        problems.append("answer: %s, Kruskal here: %s" % (answer[:20], expected and expected[:20]))
    with open(os.path.join(task, "answer"), "rb") as f:
        reference = sorted(edge_numbers(f.read()))
    if reference != answer:
        problems.append("answer differs from mstgen's reference tree %s" % reference[:20])

    with tempfile.TemporaryDirectory(prefix="jury-check-") as work:
        judged = run([tools.checker, str(POINTS_AWARDED), os.path.join(task, "input"), os.path.join(task, "jury"),
                      os.path.join(task, "answer")], cwd=work)
        report_path = os.path.join(work, "report")
        report = open(report_path, "rb").read() if os.path.exists(report_path) else None
    if judged.returncode != 0 or report != ACCEPTED:
        problems.append("mstcheck: status %d, report %r" % (judged.returncode, report))

    edges = edge_count(os.path.join(task, "input"))
    sound = "%d point%s, %d edge%s, reference cost %d: sound" % (
        points, "" if points == 1 else "s", edges, "" if edges == 1 else "s", cost)
    for reference_name in ("answer", "jury"):
        files = [os.path.join(task, "input"), os.path.join(task, reference_name)]
        validated = run([tools.jury, "validate"] + files)
        lines = validated.stdout.decode().splitlines()
        if validated.returncode != 0 or lines != ["%s, %s: %s" % (files[0], files[1], sound)] or validated.stderr:
            problems.append("validate with %s: status %d, %r" % (reference_name, validated.returncode, lines[:12]))


def check_traps(task, points, pairs, traps, planted_edge, problems):
    """The input holds the loops, repeated edges, zero costs and the few cost
    values asked for, on top of the pairs (and, with a planted disconnected
    output, perhaps one edge more)."""
    lines = list(edge_lines(os.path.join(task, "input")))
    pairs = points * (points - 1) // 2 if pairs == "all" else pairs
    loops = sum(a == b for _, _, a, b in lines)
    distinct = len({(min(a, b), max(a, b)) for _, _, a, b in lines if a != b})
    repeats = len(lines) - loops - distinct
    costs = {w for w, _, _, _ in lines}
    zeros = sum(w == 0 for w, _, _, _ in lines)
    extra = len(lines) - (pairs + traps.get("-r", 0) + traps.get("-l", 0))
    if loops != traps.get("-l", 0) or extra not in ((0, 1) if planted_edge else (0,)):
        problems.append("%d loops, %d edges beyond those asked for" % (loops, extra))
    if repeats < traps.get("-r", 0) or repeats > traps.get("-r", 0) + extra:
        problems.append("%d repeated edges, not %d" % (repeats, traps.get("-r", 0)))
    if zeros < traps.get("-z", 0):
        problems.append("%d zero costs, fewer than %d" % (zeros, traps["-z"]))
    if "-t" in traps and len(costs - {0}) > traps["-t"] + 1:
        problems.append("%d costs, more than %d values" % (len(costs), traps["-t"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--generator", required=True)
    parser.add_argument("--jury", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("group", choices=sorted(GROUPS))
    tools = parser.parse_args()
    for name in ("generator", "jury", "checker"):
        setattr(tools, name, os.path.abspath(getattr(tools, name)))
    failed = 0
    for points, edges, cost, seed, *rest in GROUPS[tools.group]:
        planted = [kind for kind in rest[0].split(",") if kind] if rest else []
        traps = rest[1] if len(rest) > 1 else {}
        options = ["-n", str(points), "-m", str(edges), "-c", str(cost), "-s", str(seed),
                   "-o", ",".join(["mst"] + planted)]
        for option, count in traps.items():
            options += [option, str(count)]
        with tempfile.TemporaryDirectory(prefix="jury-task-") as task:
            made = run([tools.generator, *options, task])
            problems = [] if made.returncode == 0 else ["mstgen: %r" % made.stderr]
            if not problems:
                check_task(tools, task, points, problems)
            if not problems and traps:
                check_traps(task, points, edges, traps, "disconnected" in planted, problems)
        print("%s mstgen %s" % ("FAIL" if problems else "ok  ", " ".join(options)))
        for p in problems:
            print("    " + p)
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
