#!/usr/bin/env python3
"""Runs mstjury validate on every row of the end-to-end table of reference
faults (tests/e2e/cases/reference-faults/table): a reference that the
checker stops on must be one that validate calls unsound, and a sound one
must pass, so that the jury learns of the fault before the contest.

  run_reference_table.py --binary MSTJURY [--launch "wine"]
"""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

TABLE = os.path.join(harness.TOP, "tests", "e2e", "cases", "reference-faults")


def fixture(name):
    with open(os.path.join(harness.FIXTURE, name), "rb") as f:
        return f.read()


def run_row(command, row):
    problems = []
    with tempfile.TemporaryDirectory(prefix="mstcheck-jury-") as run_dir:
        for role, name in (("in", "input"), ("ans", "answer")):
            with open(os.path.join(run_dir, name), "wb") as f:
                f.write(row.get(role, fixture(role)))
        done = subprocess.run(command + ["validate", "input", "answer"], cwd=run_dir, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=120)
    lines = done.stdout.decode("utf-8", "replace").splitlines()
    last = lines[-1] if lines else ""
    wanted = row["validate"]
    if done.returncode != wanted:
        problems.append("status %d, expected %d; output %r" % (done.returncode, wanted, lines[-6:]))
    elif wanted == 1 and ": not sound: " not in last:
        problems.append("status 1 without the verdict 'not sound': %r" % last)
    elif wanted == 0 and not last.endswith(": sound"):
        problems.append("status 0 without the verdict 'sound': %r" % last)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--launch", default="")
    options = parser.parse_args()
    command = shlex.split(options.launch) + [os.path.abspath(options.binary)]
    tally = harness.Tally()
    for row in harness.table_rows(TABLE):
        tally.record("reference-faults/" + row["name"], run_row(command, row))
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
