#!/usr/bin/env python3
"""Runs fault_probe FAULT and checks the diagnostic: status 217, four CR LF
lines, line 2 as given."""
import re
import subprocess
import sys

probe, fault, line_2 = sys.argv[1], sys.argv[2], sys.argv[3]
result = subprocess.run([probe, fault], capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
lines = result.stdout.split(b"\r\n")
problems = []
if result.returncode != 217:
    problems.append("status %d" % result.returncode)
if len(lines) != 5 or lines[3] != b"" or lines[4] != b"":
    problems.append("not four lines: %r" % result.stdout)
else:
    if not re.fullmatch(rb"An unhandled exception occurred at \$[0-9A-F]{8} :", lines[0]):
        problems.append("line 1: %r" % lines[0])
    if lines[1] != line_2.encode():
        problems.append("line 2: %r" % lines[1])
    if not re.fullmatch(rb"  \$[0-9A-F]{8}", lines[2]):
        problems.append("line 3: %r" % lines[2])
for p in problems:
    print(p)
print("%d passed, %d failed" % (0 if problems else 1, 1 if problems else 0))
sys.exit(1 if problems else 0)
