#!/usr/bin/env python3
"""The targets of "mstjury stress", measured and printed: the two wrong
solutions of the test fixtures (costs compared as text; no union-find)
shrunk from tests of 300 points and 3000 edges, seed after seed, each to at
most 4 points within 60 s; the correct one passing 200 tests; a hanging one
and a crashing one reported (status 1) with nothing of theirs left running.

  stress.py --jury MSTJURY --fixtures SOURCE_DIR --compiler CXX --work DIR [--seeds N]
"""
import argparse
import os
import re
import subprocess
import sys
import time

SHRUNK = re.compile(r"shrunk to (\d+) points?, (\d+) edges? \(from (\d+) points?, (\d+) edges?\) in (\d+) runs, "
                    r"([0-9.]+) s")
POINTS_TARGET, SECONDS_TARGET, PASSING_TESTS = 4, 60.0, 200


def build(source_dir, compiler, work):
    programs = {}
    for name in ("kruskal", "text_costs", "no_union_find", "hangs", "crashes"):
        programs[name] = os.path.join(work, name)
        subprocess.run([compiler, "-O2", "-std=c++20", "-o", programs[name], os.path.join(source_dir, name + ".cpp")],
                       check=True)
    return programs


def stress(jury, options, program, work):
    started = time.monotonic()
    p = subprocess.run([jury, "stress"] + options + ["-o", os.path.join(work, "failing"), "--"] + program,
                       stdin=subprocess.DEVNULL, capture_output=True, text=True)
    return p, time.monotonic() - started


def mark(ok):
    return "met" if ok else "MISSED"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jury", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--compiler", default="g++")
    parser.add_argument("--work", required=True)
    parser.add_argument("--seeds", type=int, default=5)
    a = parser.parse_args()
    os.makedirs(a.work, exist_ok=True)
    programs = build(a.fixtures, a.compiler, a.work)
    missed = 0
    print("shrinking from tests of 300 points and 3000 edges (target: at most %d points within %.0f s)"
          % (POINTS_TARGET, SECONDS_TARGET))
    for name in ("text_costs", "no_union_find"):
        for seed in range(1, a.seeds + 1):
            p, wall = stress(a.jury, ["--seed", str(seed), "--points", "300", "--edges", "3000"], [programs[name]],
                             a.work)
            shrunk = SHRUNK.search(p.stdout)
            ok = p.returncode == 1 and shrunk is not None and int(shrunk.group(1)) <= POINTS_TARGET and \
                wall <= SECONDS_TARGET
            missed += not ok
            said = "%s points, %s edges in %s runs" % shrunk.group(1, 2, 5) if shrunk else "not shrunk"
            print("  %-14s seed %d: %s, %.1f s of shrinking, %.1f s in all: %s"
                  % (name, seed, said, float(shrunk.group(6)) if shrunk else 0, wall, mark(ok)))
    p, wall = stress(a.jury, ["--tests", str(PASSING_TESTS)], [programs["kruskal"]], a.work)
    ok = p.returncode == 0 and p.stdout.startswith("%d tests passed" % PASSING_TESTS)
    missed += not ok
    print("correct solution: %s (%.1f s): %s" % (p.stdout.strip(), wall, mark(ok)))
    pids = os.path.join(a.work, "pids")
    if os.path.exists(pids):
        os.remove(pids)
    for name, options, program in (("hangs", ["--time-limit", "0.5"], [programs["hangs"], pids]),
                                   ("crashes", [], [programs["crashes"]])):
        p, wall = stress(a.jury, options, program, a.work)
        left = []
        if os.path.exists(pids):
            with open(pids) as f:
                left = [pid for pid in f.read().split() if os.path.exists("/proc/" + pid)]
        verdict = next((line for line in p.stdout.splitlines() if line.startswith("verdict: ")), "no verdict")
        ok = p.returncode == 1 and not left
        missed += not ok
        print("%s: status %d, %s, %d processes left running (%.1f s): %s"
              % (name, p.returncode, verdict, len(left), wall, mark(ok)))
    print("stress targets: %s" % ("all met" if not missed else "%d MISSED" % missed))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
