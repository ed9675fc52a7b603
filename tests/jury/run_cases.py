#!/usr/bin/env python3
"""Runs cases of the jury tool mstjury, one folder a case.

Every file of the folder but "expect" is copied into an empty run directory,
where the tool runs. "expect" holds "key: value" lines:
  args:     the arguments, split at blanks (default: validate input answer)
  status:   the exit status (default 0)
  out:      a line of standard output; when there are any, they are the
            whole of it, in this order
  err:      the same for standard error
  out-has:  a line that standard output holds somewhere
Lines are compared without their line ends, so that the LF of the Linux
build and the CR LF of the Windows build both pass. Every case also checks
that the tool creates or changes no file.

  run_cases.py --binary PATH [--launch "wine"] CASE...
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

TIME_LIMIT = 120


def read_expect(case):
    expect = {"args": "validate input answer", "status": "0", "out": [], "err": [], "out-has": []}
    with open(os.path.join(case, "expect"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if not line.strip():
                continue
            key, _, value = line.partition(":")
            value = value[1:] if value.startswith(" ") else value
            if key not in expect:
                raise ValueError("unknown key %r" % key)
            if isinstance(expect[key], list):
                expect[key].append(value)
            else:
                expect[key] = value
    return expect


def lines_of(data, what, problems):
    """The lines of DATA, which must end in a line end unless empty."""
    lines = data.decode("utf-8").split("\n")
    if lines[-1]:
        problems.append("%s does not end in a line end: %r" % (what, lines[-1]))
    else:
        lines.pop()
    return [line[:-1] if line.endswith("\r") else line for line in lines]


def compare(what, got, wanted, problems):
    if got == wanted:
        return
    problems.append("%s differs:" % what)
    for i in range(max(len(got), len(wanted))):
        g = got[i] if i < len(got) else "(none)"
        w = wanted[i] if i < len(wanted) else "(none)"
        mark = "  " if g == w else "! "
        problems.append("  %sgot    %s" % (mark, g))
        if g != w:
            problems.append("  %swanted %s" % (mark, w))


def run_case(case, launch, binary):
    expect = read_expect(case)
    problems = []
    with tempfile.TemporaryDirectory(prefix="mstjury-") as run_dir:
        for name in os.listdir(case):
            if name != "expect":
                shutil.copy(os.path.join(case, name), os.path.join(run_dir, name))
        before = harness.snapshot(run_dir)
        try:
            result = subprocess.run(launch + [binary] + expect["args"].split(), cwd=run_dir,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired:
            return ["no end within %d seconds" % TIME_LIMIT]
        harness.check_untouched(before, harness.snapshot(run_dir), problems, keep=())
    if result.returncode != int(expect["status"]):
        problems.append("status %d, expected %s" % (result.returncode, expect["status"]))
    out = lines_of(result.stdout, "standard output", problems)
    err = lines_of(result.stderr, "standard error", problems)
    if expect["out"] or not expect["out-has"]:
        compare("standard output", out, expect["out"], problems)
    for line in expect["out-has"]:
        if line not in out:
            problems.append("standard output lacks %r" % line)
    compare("standard error", err, expect["err"], problems)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the jury tool to run")
    parser.add_argument("--launch", default="", help="command that runs the binary, e.g. wine")
    parser.add_argument("cases", nargs="+", help="case folders")
    options = parser.parse_args()
    launch = shlex.split(options.launch)
    binary = os.path.abspath(options.binary)
    tally = harness.Tally()
    for case in options.cases:
        tally.record(os.path.basename(os.path.normpath(case)), run_case(case, launch, binary))
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
