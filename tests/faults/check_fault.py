#!/usr/bin/env python3
"""Runs fault_probe under each fault of the rows file beside this script, or
under the faults named, and checks the diagnostic: status 217, four CR LF
lines, line 2 as the row gives it.

  check_fault.py PROBE [FAULT ...]
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import harness  # noqa: E402


def read_rows():
    rows = {}
    with open(os.path.join(HERE, "rows"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.strip() and not line.startswith("#"):
                fault, _, line_2 = line.partition(": ")
                rows[fault] = line_2
    return rows


def check(probe, fault, line_2):
    result = subprocess.run([probe, fault], capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
    problems = []
    harness.check_streams(result.returncode, 217, result.stdout, result.stderr, problems)
    harness.check_diagnostic(result.stdout, {"diag": line_2, "lines": "4"}, problems)
    return problems


def main():
    probe, wanted = sys.argv[1], sys.argv[2:]
    rows = read_rows()
    unknown = set(wanted) - set(rows)
    if unknown:
        sys.exit("no row for %s" % ", ".join(sorted(unknown)))
    tally = harness.Tally()
    for fault, line_2 in rows.items():
        if not wanted or fault in wanted:
            tally.record("fault/" + fault, check(probe, fault, line_2))
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
