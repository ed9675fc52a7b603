#!/usr/bin/env python3
"""Checks "mstjury stress" on small solutions kept as fixtures.

A correct solution passes 200 tests and nothing is written. Each wrong one
(costs compared as text, no union-find, one that hangs and starts a helper,
one that crashes, one that runs out of its memory limit, one that reads and
writes named files, one that fails in two ways) is reported with status 1
and its test shrunk: the written test is sound by "mstjury validate", the
program run on it again gives the written output, the checker does not
accept that output, no single contraction or deletion of it keeps it
failing the same way, and it is as small as the table says. The hanging
solution and its helper are both gone when the tool ends. Then
--keep-verdict, the progress line on a terminal (and none on a pipe), and
what is refused with status 2: bad usage, a program that cannot be run, a
checker that cannot be run.

  check_stress.py --jury MSTJURY --checker MSTCHECK --fixtures DIR
"""
import argparse
import os
import pty
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

ACCEPTED = "1 - Все гаразд".encode("cp1251") + b"\r\n"
SHRUNK = re.compile(r"^shrunk to (\d+) points?, (\d+) edges? \(from (\d+) points?, (\d+) edges?\) in (\d+) runs, "
                    r"([0-9.]+) s$", re.M)

# (name, fixture and its arguments, options, the verdict line's start, the
# most points and edges of the shrunk test)
FAILING = [
    ("costs compared as text", ["text_costs"], [], "verdict: 0 - Сума витрат 10 відмінна від очікуваної", (2, 2)),
    ("no union-find", ["no_union_find"], [], "verdict: 0 - Кількість ребер 2 відмінна від 3", (4, 3)),
    ("text costs, large tests", ["text_costs"], ["--points", "300", "--edges", "3000"],
     "verdict: 0 - Сума витрат", (2, 2)),
    ("no union-find, large tests", ["no_union_find"], ["--points", "300", "--edges", "3000"],
     "verdict: 0 - Кількість ребер", (4, 3)),
    ("hangs", ["hangs", "{pids}"], ["--time-limit", "0.3", "--points", "3..6"],
     "verdict: time limit exceeded: killed after", (3, 2)),
    ("crashes", ["crashes"], [], "verdict: crashed: ended by signal 6 (SIGABRT", (3, 2)),
    ("over the memory limit", ["memory_hog"], ["--memory-limit", "64"], "verdict: crashed: ended by signal 6", (3, 2)),
    ("named files", ["named_files"], ["--files", "mst.in", "mst.out"],
     "verdict: 0 - Кількість ребер 1 відмінна від 0", (1, 1)),
    ("two ways, the smaller one", ["two_ways"], [], "verdict: crashed: ended by signal 6", (1, 0)),
    ("two ways, --keep-verdict", ["two_ways"], ["--keep-verdict"], "verdict: 0 - Кількість ребер 0 відмінна від 1",
     (2, 1)),
]

REFUSED = [
    ("no program", ["-o", "{out}"], "no program"),
    ("no folder", ["--", "{kruskal}"], "no folder"),
    ("an unknown option", ["--fast", "-o", "{out}", "--", "{kruskal}"], "unknown option '--fast'"),
    ("a bad range", ["--points", "5..2", "-o", "{out}", "--", "{kruskal}"], "--points takes A..B"),
    ("a named file with a folder", ["--files", "a/in", "out", "-o", "{out}", "--", "{kruskal}"], "plain names"),
    ("a program that is not there", ["-o", "{out}", "--", "{missing}"], "cannot be run: No such file or directory"),
    ("a checker that is not there", ["--checker", "{missing}", "-o", "{out}", "--", "{kruskal}"],
     "the checker {missing} cannot be run"),
]


def run(argv, **kw):
    return subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, **kw)


def judged(checker, folder, output):
    """The checker's report on OUTPUT against the test in FOLDER."""
    with tempfile.TemporaryDirectory() as judge:
        run([checker, "1", os.path.join(folder, "input"), output, os.path.join(folder, "answer")], cwd=judge)
        with open(os.path.join(judge, "report"), "rb") as f:
            return f.read()


def run_fixture(fixture, args, options, input_path):
    """The fixture run as stress runs it, in a folder and a process group
    of its own, killed with its helpers after a second: its output, and
    how it ended ("time", "signal", or its status)."""
    with tempfile.TemporaryDirectory() as run_dir, open(input_path, "rb") as task:
        named = "--files" in options
        if named:
            shutil.copy(input_path, os.path.join(run_dir, "mst.in"))
        limit = None
        if "--memory-limit" in options:
            limit = int(options[options.index("--memory-limit") + 1]) << 20

        def limited():
            if limit:
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        p = subprocess.Popen([fixture] + args, cwd=run_dir, stdin=subprocess.DEVNULL if named else task,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True,
                             preexec_fn=limited)
        try:
            output, _ = p.communicate(timeout=1)
            ended = "signal" if p.returncode < 0 else p.returncode
        except subprocess.TimeoutExpired:
            ended = "time"
        try:
            os.killpg(p.pid, signal.SIGKILL)  # what is left of its group
        except ProcessLookupError:
            pass
        if ended == "time":
            output, _ = p.communicate()
        if named:
            with open(os.path.join(run_dir, "mst.out"), "rb") as f:
                output = f.read()
        return output, ended


def rerun(fixture, args, options, folder, problems):
    """The program run again on the written test gives the written output."""
    again, _ = run_fixture(fixture, args, options, os.path.join(folder, "input"))
    with open(os.path.join(folder, "output"), "rb") as f:
        if f.read() != again:
            problems.append("the program run again on the written test gives another output")


def read_task(folder):
    with open(os.path.join(folder, "input"), "rb") as f:
        lines = f.read().split(b"\n")
    points, edges = map(int, lines[0].split())
    return points, [tuple(map(int, line.split())) for line in lines[1:1 + edges]]


def write_task(folder, points, edges):
    with open(os.path.join(folder, "input"), "wb") as f:
        f.write(b"%d %d\n" % (points, len(edges)))
        for a, b, w in edges:
            f.write(b"%d %d %d\n" % (a, b, w))


def joined(points, edges):
    parent = list(range(points + 1))

    def root(p):
        while parent[p] != p:
            p = parent[p]
        return p

    for a, b, _ in edges:
        parent[root(a)] = root(b)
    return len({root(p) for p in range(1, points + 1)}) == 1


def smaller_tests(points, edges):
    """Every test one contraction or one deletion away whose points are
    joined: none may still fail."""
    for i in range(len(edges)):
        rest = edges[:i] + edges[i + 1:]
        if joined(points, rest):
            yield "edge %d deleted" % (i + 1), points, rest
        a, b, _ = edges[i]
        if a != b:
            keep, gone = min(a, b), max(a, b)

            def moved(p):
                p = keep if p == gone else p
                return p - 1 if p > gone else p

            contracted = [(moved(x), moved(y), w) for k, (x, y, w) in enumerate(edges)
                          if moved(x) != moved(y) or x == y]
            yield "edge %d contracted" % (i + 1), points - 1, contracted


def still_fails(jury, checker, fixture, args, options, folder, verdict):
    """Whether the fixture fails the test in FOLDER with the same kind of
    verdict: sound, and run as stress runs it."""
    if run([jury, "answer", os.path.join(folder, "input"), "-o", os.path.join(folder, "answer")]).returncode != 0:
        return False
    if run([jury, "validate", os.path.join(folder, "input"), os.path.join(folder, "answer")]).returncode != 0:
        return False
    output = os.path.join(folder, "output")
    listed, ended = run_fixture(fixture, args, options, os.path.join(folder, "input"))
    if ended == "time":
        return "time limit" in verdict
    if ended == "signal":
        return "crashed" in verdict
    with open(output, "wb") as f:
        f.write(listed)
    report = judged(checker, folder, output)
    return report != ACCEPTED and verdict.split(" - ")[-1].split(" ")[0].encode("cp1251") in report


def check_left_running(program, pids, problems):
    """Both processes of the hanging solution are gone."""
    if program[0] != "hangs":
        return
    if not os.path.exists(pids):
        problems.append("the hanging solution wrote no process numbers")
        return
    with open(pids) as f:
        started = [int(line) for line in f]
    if len(started) < 2:
        problems.append("the hanging solution wrote %d process numbers, not its own and its helper's" % len(started))
    for pid in started:
        if os.path.exists("/proc/%d" % pid):
            problems.append("process %d of the hanging solution is left running" % pid)


def check_failing(jury, checker, fixtures, tally):
    for name, program, options, verdict, (most_points, most_edges) in FAILING:
        problems = []
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, "failing")
            pids = os.path.join(work, "pids")
            fixture = os.path.join(fixtures, program[0])
            args = [a.format(pids=pids) for a in program[1:]]
            p = run([jury, "stress"] + options + ["-o", out, "--", fixture] + args, timeout=600)
            stdout = p.stdout.decode("utf-8", "replace")
            if p.returncode != 1:
                problems.append("status %d, not 1: %s" % (p.returncode, p.stderr.decode("utf-8", "replace")))
            if p.stderr:
                problems.append("standard error, not a terminal, holds %r" % p.stderr[:200])
            lines = stdout.splitlines()
            if not any(line.startswith(verdict) for line in lines):
                problems.append("no line starts with %r" % verdict)
            shrunk = SHRUNK.search(stdout)
            if not shrunk:
                problems.append("no line says how far the test was shrunk")
            elif int(shrunk.group(1)) > most_points or int(shrunk.group(2)) > most_edges:
                problems.append("shrunk to %s points, %s edges only" % shrunk.group(1, 2))
            if not any(line.startswith("rerun: ") and fixture in line for line in lines):
                problems.append("no rerun line")
            check_left_running(program, pids, problems)
            if os.path.isdir(out) and not problems:
                points, edges = read_task(out)
                if (points, len(edges)) != (int(shrunk.group(1)), int(shrunk.group(2))):
                    problems.append("the written test has %d points, %d edges" % (points, len(edges)))
                v = run([jury, "validate", os.path.join(out, "input"), os.path.join(out, "answer")])
                if v.returncode != 0 or not v.stdout.endswith(b": sound\n"):
                    problems.append("the written test is not sound: %r" % v.stdout)
                if verdict.startswith("verdict: 0 - "):
                    report = judged(checker, out, os.path.join(out, "output"))
                    if report == ACCEPTED:
                        problems.append("the checker accepts the written output")
                rerun(fixture, args, options, out, problems)
                for how, smaller_points, smaller_edges in smaller_tests(points, edges):
                    with tempfile.TemporaryDirectory() as candidate:
                        write_task(candidate, smaller_points, smaller_edges)
                        if still_fails(jury, checker, fixture, args, options, candidate, verdict):
                            problems.append("the test with %s still fails: it is not shrunk all the way" % how)
            elif not problems:
                problems.append("nothing written in %s" % out)
        tally.record("%s (%s)" % (name, shrunk.group(0) if shrunk else "not shrunk"), problems)


def check_passing(jury, fixtures, tally):
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "failing")
        p = run([jury, "stress", "--tests", "200", "-o", out, "--", os.path.join(fixtures, "kruskal")], timeout=600)
        problems = []
        if p.returncode != 0 or not p.stdout.startswith(b"200 tests passed (seeds 1 .. 200)"):
            problems.append("status %d: %r %r" % (p.returncode, p.stdout, p.stderr))
        if os.path.exists(out):
            problems.append("a folder was written for a solution that passes")
        tally.record("a correct solution passes 200 tests", problems)


def check_terminal(jury, fixtures, tally):
    """Progress goes to standard error only where that is a terminal."""
    leader, follower = pty.openpty()
    with tempfile.TemporaryDirectory() as work:
        p = subprocess.run([jury, "stress", "--tests", "5", "-o", os.path.join(work, "f"), "--",
                            os.path.join(fixtures, "kruskal")], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=follower, timeout=60)
    os.close(follower)
    shown = b""
    try:
        while True:
            chunk = os.read(leader, 4096)
            if not chunk:
                break
            shown += chunk
    except OSError:
        pass
    os.close(leader)
    problems = [] if b"\rtest 5 of 5: " in shown and p.returncode == 0 else ["terminal shows %r" % shown[:300]]
    tally.record("progress on a terminal", problems)


def check_refused(jury, fixtures, tally):
    with tempfile.TemporaryDirectory() as work:
        names = {"out": os.path.join(work, "f"), "kruskal": os.path.join(fixtures, "kruskal"),
                 "missing": os.path.join(work, "missing")}
        for name, words, said in REFUSED:
            p = run([jury, "stress"] + [w.format(**names) for w in words], timeout=60)
            problems = []
            if p.returncode != 2 or said.format(**names).encode() not in p.stderr:
                problems.append("status %d: %r" % (p.returncode, p.stderr))
            if os.path.exists(names["out"]):
                problems.append("the folder was written")
            tally.record("refused: " + name, problems)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jury", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--fixtures", required=True)
    a = parser.parse_args()
    a.jury, a.checker, a.fixtures = map(os.path.abspath, (a.jury, a.checker, a.fixtures))
    tally = harness.Tally()
    check_passing(a.jury, a.fixtures, tally)
    check_failing(a.jury, a.checker, a.fixtures, tally)
    check_terminal(a.jury, a.fixtures, tally)
    check_refused(a.jury, a.fixtures, tally)
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
