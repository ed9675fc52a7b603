#!/usr/bin/env python3
"""Runs end-to-end cases against a built checker.

A case is a folder. The files of fixture/ beside this script (the example
task as "in", "out" and "ans") are copied into the run directory first, and
its "args" stands for a case that has none, unless the case says
"fixture: none". Then:
  args           the command-line arguments, one per line (an empty line is an
                 empty argument); the bytes are passed as they stand
  cmdline        Windows only, in place of args: the whole command line as the
                 program receives it, its name first (a last LF is dropped)
  expect         "key: value" lines:
                   status: 0 or 217
                   report: the verdict line in UTF-8 (written as Windows-1251
                           and CR LF), "unchanged" (the default for 217), or
                           "empty" (a file of no bytes)
                   diag:   line 2 of the diagnostic (status 217)
                   diag-bytes: the same as a bytes literal's inside (\\xNN
                           escapes), for bytes that are not UTF-8 text
                   lines:  the number of diagnostic lines, the empty last one
                           included (status 217)
                   hold:   a file of the run directory that another process
                           holds open and locked while the checker runs
                           (flock on posix, an open with no sharing on
                           Windows)
                   platform: posix or windows, to run the case there only
                   limit:  resource limits of the run, "as=16M" (address
                           space) or "fsize=0" (file size), comma-separated;
                           posix only
                   fixture: none, to start from an empty run directory
  report.before  copied as "report" before the run
  setup          a bash script run with -eu in the run directory first
                 (CASE_DIR names the case folder, OUTSIDE a folder beside the
                 run directory), for files too large or too odd to keep
  anything else  copied into the run directory under its own name

Every case also checks what must hold for any run: status 0 with nothing on
standard output, or 217 with a well-formed diagnostic; nothing on standard
error; no file of the run directory but "report", and nothing in OUTSIDE,
created or changed.

With --no-address-space-limit (a sanitized build, whose shadow memory no
address-space limit leaves room for) the cases with an "as" limit are
skipped.

With --platform windows the binary is a Windows program run through --launch
(wine) by --helper, which starts it with a command line built here: the
program's name, then each argument, in double quotes when it is empty or holds
a byte 1..32. An argument with a double quote cannot be passed that way. The
helper also holds the files of "hold".
"""
import argparse
import codecs
import fcntl
import hashlib
import os
import re
import resource
import shlex
import shutil
import subprocess
import sys
import tempfile

RESERVED = {"args", "cmdline", "expect", "report.before", "setup"}
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")
LIMITS = {"as": resource.RLIMIT_AS, "fsize": resource.RLIMIT_FSIZE}
UNITS = {"": 1, "K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
ORIGIN_LINE = re.compile(rb"An unhandled exception occurred at \$[0-9A-F]{8} :")
STACK_LINE = re.compile(rb"  \$[0-9A-F]{8}")
TIME_LIMIT = 120


def read_expect(case):
    expect = {}
    with open(os.path.join(case, "expect"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.strip():
                key, _, value = line.partition(": ")
                expect[key.strip()] = value
    return expect


def read_limits(expect):
    """The resource limits a case asks for, as (resource, bytes) pairs."""
    limits = []
    for item in filter(None, expect.get("limit", "").split(",")):
        name, _, value = item.strip().partition("=")
        match = re.fullmatch(r"(\d+)([KMG]?)", value)
        if name not in LIMITS or not match:
            raise ValueError("bad limit %r" % item)
        limits.append((LIMITS[name], int(match.group(1)) * UNITS[match.group(2)]))
    return limits


def uses_fixture(case):
    return read_expect(case).get("fixture") != "none"


def read_args(case):
    path = os.path.join(case, "args")
    if not os.path.exists(path) and uses_fixture(case):
        path = os.path.join(FIXTURE, "args")
    with open(path, "rb") as f:
        data = f.read()
    if not data:
        return []
    if data.endswith(b"\n"):
        data = data[:-1]
    return data.split(b"\n")


class Unrunnable(Exception):
    """The case cannot be run on this lane as it stands."""


def windows_path(path):
    """The name of a host path under wine, whose drive Z: is the host's root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def windows_word(arg):
    if b'"' in arg:
        raise Unrunnable("argument %r holds a double quote, which no Windows command line passes" % arg)
    if not arg or any(1 <= b <= 32 for b in arg):
        return b'"' + arg + b'"'
    return arg


def windows_command_line(case, binary):
    path = os.path.join(case, "cmdline")
    if os.path.exists(path):
        with open(path, "rb") as f:
            data = f.read()
        return data[:-1] if data.endswith(b"\n") else data
    name = os.path.basename(binary).encode()
    return b" ".join(windows_word(w) for w in [name] + read_args(case))


class PosixLane:
    def __init__(self, launch, binary):
        self.launch = launch
        self.binary = binary

    def command(self, case, scratch):
        if os.path.exists(os.path.join(case, "cmdline")):
            raise Unrunnable("a command line is for Windows only")
        return self.launch + [self.binary] + read_args(case)

    def limited(self, limits):
        if not limits:
            return None

        def apply():
            for which, value in limits:
                resource.setrlimit(which, (value, value))
        return apply

    def hold(self, path):
        holder = open(path, "rb")
        fcntl.flock(holder, fcntl.LOCK_EX)
        return holder.close


class WindowsLane:
    def __init__(self, launch, binary, helper):
        self.launch = launch
        self.binary = binary
        self.helper = helper

    def command(self, case, scratch):
        path = os.path.join(scratch, "command")
        with open(path, "wb") as f:
            f.write(windows_path(self.binary).encode() + b"\n" + windows_command_line(case, self.binary))
        return self.launch + [self.helper, "run", windows_path(path)]

    def limited(self, limits):
        if limits:
            raise Unrunnable("resource limits are for posix only")
        return None

    def hold(self, path):
        holder = subprocess.Popen(self.launch + [self.helper, "hold", windows_path(path)],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        if holder.stdout.readline() != b"held\n":
            holder.kill()
            holder.wait()
            raise Unrunnable("the helper could not hold %s" % path)

        def release():
            holder.stdin.close()
            holder.wait(timeout=TIME_LIMIT)
        return release


def snapshot(root):
    """Every entry below ROOT: its kind, mode and content (or link target)."""
    entries = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            if os.path.islink(path):
                what = ("link", os.readlink(path))
            elif os.path.isdir(path):
                what = ("dir", st.st_mode)
            else:
                digest = hashlib.sha1()
                try:
                    with open(path, "rb") as f:
                        for block in iter(lambda: f.read(1 << 20), b""):
                            digest.update(block)
                except OSError:
                    pass
                what = ("file", st.st_mode, digest.hexdigest())
            entries[os.path.relpath(path, root)] = what
    return entries


def prepare(case, run_dir, outside):
    if uses_fixture(case):
        for name in sorted(os.listdir(FIXTURE)):
            if name not in RESERVED:
                shutil.copy(os.path.join(FIXTURE, name), os.path.join(run_dir, name))
    for name in sorted(os.listdir(case)):
        if name not in RESERVED:
            shutil.copy(os.path.join(case, name), os.path.join(run_dir, name))
    before = os.path.join(case, "report.before")
    if os.path.exists(before):
        shutil.copy(before, os.path.join(run_dir, "report"))
    setup = os.path.abspath(os.path.join(case, "setup"))
    if os.path.exists(setup):
        env = dict(os.environ, CASE_DIR=os.path.abspath(case), OUTSIDE=outside)
        subprocess.run(["bash", "-eu", setup], cwd=run_dir, env=env, check=True, stdin=subprocess.DEVNULL)


def report_bytes(run_dir):
    path = os.path.join(run_dir, "report")
    if os.path.islink(path) or not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def check_diagnostic(stdout, expect, problems):
    lines = stdout.split(b"\r\n")
    if lines[-1] != b"":
        problems.append("diagnostic does not end in CR LF: %r" % stdout[-40:])
        return
    lines = lines[:-1]
    # Line 2 may quote argument 1, which can hold any byte; the others cannot.
    fixed = lines[:1] + lines[2:]
    if b"\n" in b"".join(fixed) or b"\r" in b"".join(fixed):
        problems.append("diagnostic has a bare CR or LF")
    if len(lines) < 4:
        problems.append("diagnostic too short: %r" % stdout)
        return
    if not ORIGIN_LINE.fullmatch(lines[0]):
        problems.append("line 1: %r" % lines[0])
    if "diag" in expect and lines[1] != expect["diag"].encode("utf-8"):
        problems.append("line 2: %r, expected %r" % (lines[1], expect["diag"]))
    if "diag-bytes" in expect:
        wanted = codecs.escape_decode(expect["diag-bytes"].encode("ascii"))[0]
        if lines[1] != wanted:
            problems.append("line 2: %r, expected %r" % (lines[1], wanted))
    for i, line in enumerate(lines[2:-1], start=3):
        if not STACK_LINE.fullmatch(line):
            problems.append("line %d: %r" % (i, line))
    if lines[2][3:] != lines[0][36:44]:
        problems.append("line 3 does not repeat the origin of line 1")
    if lines[-1] != b"":
        problems.append("last line not empty: %r" % lines[-1])
    if "lines" in expect and len(lines) != int(expect["lines"]):
        problems.append("%d diagnostic lines, expected %s" % (len(lines), expect["lines"]))


def run_case(case, lane):
    expect = read_expect(case)
    problems = []
    # The run directory holds only what the case puts there; what the lane
    # needs besides lives next to it, and so do the files of OUTSIDE, which
    # stand for files of the judge that a run must never touch.
    with tempfile.TemporaryDirectory(prefix="mstcheck-") as scratch:
        run_dir = os.path.join(scratch, "run")
        outside = os.path.join(scratch, "outside")
        os.mkdir(run_dir)
        os.mkdir(outside)
        prepare(case, run_dir, outside)
        before = snapshot(run_dir)
        outside_before = snapshot(outside)
        old_report = report_bytes(run_dir)
        try:
            command = lane.command(case, scratch)
            limit = lane.limited(read_limits(expect))
            release = lane.hold(os.path.join(run_dir, expect["hold"])) if "hold" in expect else None
        except Unrunnable as e:
            return [str(e)]
        try:
            result = subprocess.run(command, cwd=run_dir, stdin=subprocess.DEVNULL, preexec_fn=limit,
                                    capture_output=True, timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired:
            return ["no end within %d seconds" % TIME_LIMIT]
        finally:
            if release:
                release()
        after = snapshot(run_dir)
        outside_after = snapshot(outside)

        status = int(expect.get("status", "0"))
        if result.returncode != status:
            problems.append("status %d, expected %d" % (result.returncode, status))
        if result.stderr:
            problems.append("standard error: %r" % result.stderr[:200])
        if result.returncode == 0 and result.stdout:
            problems.append("standard output on a verdict: %r" % result.stdout[:200])
        if status == 217:
            check_diagnostic(result.stdout, expect, problems)

        wanted = expect.get("report", "unchanged")
        new_report = report_bytes(run_dir)
        if wanted == "unchanged":
            if before.get("report") != after.get("report"):
                problems.append("report changed: %r" % (new_report,))
        elif wanted == "empty":
            if new_report != b"":
                problems.append("report %r, expected an empty file (before: %r)" % (new_report, old_report))
        else:
            line = wanted.encode("cp1251") + b"\r\n"
            if new_report != line:
                problems.append("report %r, expected %r (before: %r)" % (new_report, line, old_report))
        for name in set(before) | set(after):
            if name != "report" and before.get(name) != after.get(name):
                problems.append("%s was created or changed" % name)
        for name in set(outside_before) | set(outside_after):
            if outside_before.get(name) != outside_after.get(name):
                problems.append("%s outside the run directory was created or changed" % name)
    return problems


def selected(case, platform, address_space_limit):
    expect = read_expect(case)
    if not address_space_limit and "as=" in expect.get("limit", ""):
        return False
    return expect.get("platform", platform) == platform


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the checker to run")
    parser.add_argument("--launch", default="", help="command that runs the binary, e.g. wine")
    parser.add_argument("--platform", default="posix", choices=["posix", "windows"])
    parser.add_argument("--helper", help="the Windows helper program (with --platform windows)")
    parser.add_argument("--no-address-space-limit", action="store_true",
                        help="skip the cases that limit the address space")
    parser.add_argument("cases", nargs="+", help="case folders")
    options = parser.parse_args()
    launch = shlex.split(options.launch)
    binary = os.path.abspath(options.binary)
    if options.platform == "windows":
        if not options.helper:
            parser.error("--platform windows needs --helper")
        lane = WindowsLane(launch, binary, os.path.abspath(options.helper))
    else:
        lane = PosixLane(launch, binary)
    passed = failed = skipped = 0
    for case in options.cases:
        name = os.path.basename(os.path.normpath(case))
        if not selected(case, options.platform, not options.no_address_space_limit):
            skipped += 1
            continue
        problems = run_case(case, lane)
        if problems:
            failed += 1
            print("FAIL %s" % name)
            for p in problems:
                print("    " + p)
        else:
            passed += 1
            print("ok   %s" % name)
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
