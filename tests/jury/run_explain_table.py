#!/usr/bin/env python3
"""Runs mstjury explain on each row of tests/jury/explain/table (its header
gives the form), and holds it to the row: the status and every line of
standard output, literally but for code positions ($XXXXXXXX). Each row is
judged by mstcheck too (POINTS 1, as explain runs it): explain's first line
is its report, in UTF-8, or line 2 of its diagnostic. The --json form of
each row must hold the same verdict, status and facts.

  run_explain_table.py --jury PATH --checker PATH [--launch "wine"] TABLE
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

FILES = ("input", "output", "answer")
POSITION = re.compile(r"\$[0-9A-F]{8}")


def read_table(path):
    rows, row, part = [], None, None
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if row is None and (line.startswith("#") or not line.strip()):
                continue
            if line.startswith("== "):
                row = {"name": line[3:], "files": {}, "status": None, "out": []}
                rows.append(row)
                part = None
            elif line.startswith("-- status "):
                row["status"] = int(line[len("-- status "):])
                part = None
            elif line.startswith("-- "):
                part = line[3:]
                if part in FILES:
                    row["files"][part] = []
            elif part in FILES:
                row["files"][part].append(line)
            elif part == "out":
                row["out"].append(line)
    for row in rows:
        while row["out"] and row["out"][-1] == "":
            row["out"].pop()
    return rows


def file_bytes(lines):
    text = "\n".join(lines).rstrip("\n")
    return (text + "\n" if text else "").replace("\\0\n", "\0").replace("\\0", "\0").encode("utf-8")


def checker_says(options, run_dir):
    run = subprocess.run(options.launch + [options.checker, "1", "input", "output", "answer"], cwd=run_dir,
                         capture_output=True, timeout=60)
    if run.returncode == 0:
        with open(os.path.join(run_dir, "report"), "rb") as f:
            return f.read().decode("cp1251").rstrip("\r\n")
    lines = run.stdout.decode("ascii").split("\r\n")
    return lines[1] if len(lines) > 1 else "(no diagnostic, status %d)" % run.returncode


def same_line(expected, got):
    return POSITION.sub("$XXXXXXXX", got) == expected


def check_row(options, row, problems):
    with tempfile.TemporaryDirectory() as run_dir:
        for name, lines in row["files"].items():
            with open(os.path.join(run_dir, name), "wb") as f:
                f.write(file_bytes(lines))
        command = options.launch + [options.jury, "explain", "input", "output", "answer"]
        run = subprocess.run(command, cwd=run_dir, capture_output=True, timeout=60)
        got = run.stdout.decode("utf-8").replace("\r\n", "\n").split("\n")
        if got and got[-1] == "":
            got.pop()
        if run.returncode != row["status"]:
            problems.append("status %d, expected %d" % (run.returncode, row["status"]))
        if len(got) != len(row["out"]) or not all(same_line(e, g) for e, g in zip(row["out"], got)):
            problems.append("standard output:\n  " + "\n  ".join(got) + "\nexpected:\n  " + "\n  ".join(row["out"]))
        if run.stderr:
            problems.append("standard error: %r" % run.stderr.decode("utf-8", "replace"))
        verdict = checker_says(options, run_dir)
        if not got or got[0] != verdict:
            problems.append("the checker says %r, explain %r" % (verdict, got[0] if got else None))
        as_json = subprocess.run(command + ["--json"], cwd=run_dir, capture_output=True, timeout=60)
        try:
            obj = json.loads(as_json.stdout.decode("utf-8"))
        except ValueError as e:
            problems.append("--json is no JSON: %s" % e)
            return
        if as_json.returncode != run.returncode or obj["status"] != run.returncode:
            problems.append("--json status %d (%r), the lines' %d" % (as_json.returncode, obj["status"], run.returncode))
        if obj["verdict"] != verdict:
            problems.append("--json verdict %r" % obj["verdict"])
        facts = [line for line in got[1:] if not line.startswith(("meaning: ", "diagnostic: "))]
        if obj["facts"] != facts:
            problems.append("--json facts %r" % obj["facts"])
        for key in ("verdict", "status", "minimum_cost"):
            if key not in obj:
                problems.append("--json lacks %s" % key)
        fact_keys = {"exchange: ": "exchange", "cycle: ": "cycle", "groups: ": "groups", "jury's fault: ": "reference_fault"}
        for start, key in fact_keys.items():
            if any(f.startswith(start) for f in facts) != (key in obj):
                problems.append("--json has %s %s, the lines do not agree" % (key, "" if key in obj else "not"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jury", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--launch", default="")
    parser.add_argument("table")
    options = parser.parse_args()
    options.launch = shlex.split(options.launch)
    options.jury = os.path.abspath(options.jury)
    options.checker = os.path.abspath(options.checker)
    failed = 0
    rows = read_table(options.table)
    for row in rows:
        problems = []
        check_row(options, row, problems)
        if problems:
            failed += 1
            print("FAIL %s\n  %s" % (row["name"], "\n  ".join(problems)))
        else:
            print("ok   %s" % row["name"])
    print("%d rows, %d failed" % (len(rows), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
