#!/usr/bin/env python3
"""Judges generated tasks with the built checker.

For each row of a group's table, mstgen writes a random task, its reference
tree and one kind of contestant output. This script works out from the files
alone what the output is (its count and cost, whether it spans, the least
possible cost, the first point it leaves apart from point 1), so a fault in
the generator shows here too, then runs the checker on it in a fresh
directory and compares the report with the verdict that follows.

  run_semantic.py --generator MSTGEN --binary MSTCHECK GROUP

Groups:
  any-order     the reference tree in shuffled order, as it stands and with
                other blanks between the numbers: accepted
  other-tree    with tied costs, a minimum spanning tree other than the
                reference: accepted
  heavier       a spanning tree that costs more: the cost verdict
  disconnected  NV - 1 edges of the reference cost touching every point but
                not joining them: the point verdict
  long-list     the reference tree listed over and over, to around the number
                of listings that the streaming pass keeps a record of
                (checker/recording.h) and past it: the count verdict, or the
                tree accepted where it is listed once; and an edge number
                above NE past the record: the invalid-edge verdict
  line-forms    the task input with its edge lines rewritten in other forms
                that give the same numbers (leading zeros, a sign, base
                prefixes, blanks of other kinds and counts, CR LF, text after
                the numbers), a line in three of the usual form: the
                reference tree accepted, a heavier tree the cost verdict

Every group runs as the checker judges and with the table pass forced
(MSTCHECK_TABLE_PASS=1 in the environment, which the checker's own
environment passes on): the verdicts must be the model's either way.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

POINTS_AWARDED = 7
ACCEPTED = "{pts} - Все гаразд"
COUNT = "0 - Кількість ребер {nt} відмінна від {n}"
INVALID_EDGE = "0 - неприпустимий номер ребра {k}"
# checker/recording.h: LISTINGS_MAX, the longest list whose count can be
# right (NV_MAX - 1)
LISTINGS_MAX = 4095
COST = "0 - Сума витрат {w} відмінна від очікуваної {w0}"
POINT = "0 - Пункт {k} недосяжний "

# (points, edges or "all", highest cost, seed)
SIZES = [
    (5, "all", 1000000000, 1),
    (12, 30, 1000000000, 2),
    (60, 400, 1000000000, 3),
    (64, "all", 1000000000, 4),
    (300, 3000, 1000000000, 5),
    (4096, 12000, 1000000000, 6),
]
GROUPS = {
    "any-order": ("mst", SIZES + [(2, 1, 0, 7), (3, 3, 10, 8)]),
    "other-tree": ("mst2", [
        (6, 12, 0, 1),       # every spanning tree is minimal
        (20, 80, 1, 2),
        (100, 900, 3, 3),
        (64, "all", 2, 4),
        (4096, 10000, 5, 5),
    ]),
    "heavier": ("heavier", SIZES + [(3, 3, 10, 9)]),
    "disconnected": ("disconnected", SIZES + [
        (4, 4, 1000000000, 3),  # two points a side: the cycle is a parallel edge
        (4, 6, 0, 3),
    ]),
    "long-list": ("mst", [(2, 1, 1000000000, 1), (5, "all", 1000000000, 2), (4096, 12000, 1000000000, 3)]),
    "line-forms": ("heavier", SIZES + [(3, 3, 10, 9)]),
}


class Groups:
    """Union-find over the points 1 .. n."""

    def __init__(self, n):
        self.parent = list(range(n + 1))

    def find(self, p):
        while self.parent[p] != p:
            self.parent[p] = self.parent[self.parent[p]]
            p = self.parent[p]
        return p

    def join(self, a, b):
        a, b = self.find(a), self.find(b)
        if a == b:
            return False
        self.parent[max(a, b)] = min(a, b)
        return True


class Task:
    def __init__(self, directory):
        with open(os.path.join(directory, "input"), "rb") as f:
            numbers = [int(t) for t in f.read().split()]
        self.points, count = numbers[0], numbers[1]
        rows = numbers[2:]
        assert len(rows) == 3 * count, "task input: wrong number of edge lines"
        # edge K is self.edges[K]; entry 0 is never named
        self.edges = [None] + [tuple(rows[i:i + 3]) for i in range(0, len(rows), 3)]
        for a, b, _ in self.edges[1:]:
            assert 1 <= a <= self.points and 1 <= b <= self.points, "end point out of range"

    def cost(self, listed):
        return sum(self.edges[k][2] for k in listed)

    def least_cost(self):
        groups = Groups(self.points)
        total = 0
        for k in sorted(range(1, len(self.edges)), key=lambda k: self.edges[k][2]):
            a, b, w = self.edges[k]
            if groups.join(a, b):
                total += w
        return total

    def first_apart(self, listed):
        """The smallest point not joined to point 1 by the listed edges, or 0."""
        groups = Groups(self.points)
        for k in listed:
            groups.join(*self.edges[k][:2])
        return next((p for p in range(2, self.points + 1) if groups.find(p) != groups.find(1)), 0)

    def touched(self, listed):
        return {p for k in listed for p in self.edges[k][:2]}

    def is_spanning_tree(self, listed):
        return len(listed) == self.points - 1 and self.first_apart(listed) == 0


def read_list(path):
    with open(path, "rb") as f:
        return [int(t) for t in f.read().split()]


def generate(generator, directory, row, kind):
    points, edges, cost_max, seed = row
    command = [generator, "-n", str(points), "-m", str(edges), "-c", str(cost_max), "-s", str(seed),
               "-o", kind, directory]
    done = subprocess.run(command, capture_output=True)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(command)}: status {done.returncode}: {done.stderr.decode()}")


def judge(binary, task_dir, output_bytes, input_bytes=None):
    """Runs the checker in a fresh directory, on INPUT_BYTES in place of the
    task input when given; returns the report as text."""
    with tempfile.TemporaryDirectory(prefix="semantic-run-") as run_dir:
        for name in ("input", "answer"):
            shutil.copyfile(os.path.join(task_dir, name), os.path.join(run_dir, name))
        if input_bytes is not None:
            with open(os.path.join(run_dir, "input"), "wb") as f:
                f.write(input_bytes)
        with open(os.path.join(run_dir, "output"), "wb") as f:
            f.write(output_bytes)
        done = subprocess.run([binary, str(POINTS_AWARDED), "input", "output", "answer"],
                              cwd=run_dir, capture_output=True)
        problems = []
        harness.check_streams(done.returncode, 0, done.stdout, done.stderr, problems)
        if problems:
            raise AssertionError("; ".join(problems))
        report = harness.report_bytes(run_dir)
    if report is None or not report.endswith(b"\r\n") or b"\r\n" in report[:-2]:
        raise AssertionError(f"report is not one CR LF line: {report!r}")
    return report[:-2].decode("cp1251")


def reformatted(listed, rng):
    """The same numbers with blanks of every kind that separate them."""
    rng.shuffle(listed)
    separators = [b" ", b"\t", b"\n", b"\r\n", b"\r", b"  \t "]
    return b"".join(str(k).encode() + rng.choice(separators) for k in listed)


def as_bytes(listed):
    return b"".join(b"%d\n" % k for k in listed)


def listed_over_and_over(tree, count):
    """COUNT listings: the tree again and again, the last time cut short."""
    return [tree[i % len(tree)] for i in range(count)]


def long_lists(task, reference):
    """Lists around the record of the streaming pass and past it, each with
    its verdict."""
    n = task.points - 1
    cases = []
    for count in (LISTINGS_MAX - 1, LISTINGS_MAX, LISTINGS_MAX + 1, 3 * LISTINGS_MAX, 20 * LISTINGS_MAX):
        # On the largest task the record holds the tree once, whole.
        verdict = ACCEPTED.format(pts=POINTS_AWARDED) if count == n else COUNT.format(nt=count, n=n)
        cases.append((as_bytes(listed_over_and_over(reference, count)), verdict))
    # An edge number above NE where the record ends, and past it.
    beyond = len(task.edges)
    for at in (LISTINGS_MAX - 1, LISTINGS_MAX, LISTINGS_MAX + 7):
        listed = listed_over_and_over(reference, at) + [beyond] + reference
        cases.append((as_bytes(listed), INVALID_EDGE.format(k=beyond)))
    return cases


def number_in_another_form(value, rng, end_point):
    """VALUE as a token that the checker reads as VALUE, in a form other than
    plain decimal where one is drawn."""
    form = rng.randrange(7)
    if form == 0:
        return b"0" * rng.randrange(1, 8) + b"%d" % value
    if form == 1:
        return b"+%d" % value
    if form == 2:
        return b"$%X" % value
    if form == 3:
        return b"0x%x" % value
    if form == 4:
        return b"&%o" % value
    if form == 5 and not end_point:
        return b"%%%s" % format(value, "b").encode()
    return b"%d" % value


def rewritten_input(task, rng):
    """The task input with two edge lines in three written in other forms, so
    that lines of the usual form and others alternate in runs of every
    length; the numbers stay the same."""
    separators = [b" ", b"\t", b"  ", b" \x0c", b"\x01"]
    ends = [b"\n", b"\r\n", b" \n", b"\t\r\n", b" x\n", b" 17 y\r\n"]
    out = [b"%d %d\n" % (task.points, len(task.edges) - 1)]
    for a, b, w in task.edges[1:]:
        if rng.randrange(3) == 0:
            out.append(b"%d %d %d\n" % (a, b, w))
            continue
        lead = rng.choice([b"", b"", b" ", b"\t"])
        numbers = [number_in_another_form(a, rng, True), number_in_another_form(b, rng, True),
                   number_in_another_form(w, rng, False)]
        out.append(lead + numbers[0] + rng.choice(separators) + numbers[1] + rng.choice(separators) + numbers[2] +
                   rng.choice(ends))
    return b"".join(out)


def outputs_and_verdicts(kind, task, reference, listed, rng):
    """The outputs to judge for one generated task, each with its verdict."""
    least = task.least_cost()
    w0 = task.cost(reference)
    assert task.is_spanning_tree(reference) and w0 == least, "the reference is not a minimum spanning tree"
    accepted = ACCEPTED.format(pts=POINTS_AWARDED)
    if kind == "mst":
        assert sorted(listed) == sorted(reference), "the shuffled tree is not the reference tree"
        return [(as_bytes(listed), accepted), (as_bytes(reference), accepted),
                (reformatted(list(listed), rng), accepted)]
    if kind == "mst2":
        assert task.is_spanning_tree(listed) and task.cost(listed) == least, "not a minimum spanning tree"
        assert sorted(listed) != sorted(reference), "the same tree as the reference"
        return [(as_bytes(listed), accepted), (reformatted(list(listed), rng), accepted)]
    if kind == "heavier":
        w = task.cost(listed)
        assert task.is_spanning_tree(listed) and w > w0, "not a heavier spanning tree"
        return [(as_bytes(listed), COST.format(w=w, w0=w0))]
    if kind == "disconnected":
        assert len(listed) == task.points - 1 and task.cost(listed) == w0, "wrong count or cost"
        assert task.touched(listed) == set(range(1, task.points + 1)), "a point is left untouched"
        k = task.first_apart(listed)
        assert k != 0, "the listed edges join every point"
        return [(as_bytes(listed), POINT.format(k=k))]
    raise AssertionError(f"unknown kind {kind}")


def run_row(args, kind, row):
    with tempfile.TemporaryDirectory(prefix="semantic-task-") as task_dir:
        generate(args.generator, task_dir, row, kind)
        task = Task(task_dir)
        reference = read_list(os.path.join(task_dir, "answer"))
        listed = read_list(os.path.join(task_dir, kind))
        rng = random.Random(repr(row))
        input_bytes = None
        if args.group == "long-list":
            cases = long_lists(task, reference)
        else:
            cases = outputs_and_verdicts(kind, task, reference, listed, rng)
        if args.group == "line-forms":
            input_bytes = rewritten_input(task, rng)
            cases.append((as_bytes(reference), ACCEPTED.format(pts=POINTS_AWARDED)))
        failures = []
        for output, verdict in cases:
            report = judge(args.binary, task_dir, output, input_bytes)
            if report != verdict:
                failures.append(f"expected {verdict!r}, report {report!r}")
        return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--generator", required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("group", choices=sorted(GROUPS))
    args = parser.parse_args()
    args.generator, args.binary = os.path.abspath(args.generator), os.path.abspath(args.binary)
    kind, rows = GROUPS[args.group]
    tally = harness.Tally()
    for row in rows:
        try:
            failures = run_row(args, kind, row)
        except AssertionError as e:
            failures = [str(e)]
        tally.record(f"{args.group} points={row[0]} edges={row[1]} costs<={row[2]} seed={row[3]}", failures)
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
