#!/usr/bin/env python3
"""Runs end-to-end cases against a built checker.

A case is a folder, read by tests/harness.py. The files of fixture/ beside
this script (the example task as "in", "out" and "ans") are copied into the
run directory first, and its "args" stands for a case that has neither args
nor cmdline, unless the case says "fixture: none"; a setup may remove or
replace them. Then:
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
                 run directory, BUFFER_BYTES the size of the scanner's read
                 buffer as textio defines it), for files too large or too
                 odd to keep
  anything else  copied into the run directory under its own name

Every case also checks what must hold for any run: status 0 with nothing on
standard output, or 217 with a well-formed diagnostic; nothing on standard
error; no file of the run directory but "report", and nothing in OUTSIDE,
created, changed or removed.

The status is 1 when a case failed, 77 when every case given was skipped
(one of the other platform, say), else 0.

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
import fcntl
import os
import re
import resource
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

LIMITS = {"as": resource.RLIMIT_AS, "fsize": resource.RLIMIT_FSIZE}
UNITS = {"": 1, "K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
TIME_LIMIT = 120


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
    if case.cmdline is not None:
        return case.cmdline
    name = os.path.basename(binary).encode()
    return b" ".join(windows_word(w) for w in [name] + case.args)


class PosixLane:
    def __init__(self, launch, binary):
        self.launch = launch
        self.binary = binary

    def command(self, case, scratch):
        if case.cmdline is not None:
            raise Unrunnable("a command line is for Windows only")
        return self.launch + [self.binary] + case.args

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


def prepare(case, run_dir, outside, buffer_bytes):
    """Lays out the run directory; returns the problems of a failed setup."""
    for name, path in case.files.items():
        shutil.copy(path, os.path.join(run_dir, name))
    if case.report_before:
        shutil.copy(case.report_before, os.path.join(run_dir, "report"))
    if case.setup:
        env = dict(os.environ, CASE_DIR=case.folder, OUTSIDE=outside, BUFFER_BYTES=str(buffer_bytes))
        done = subprocess.run(["bash", "-eu", case.setup], cwd=run_dir, env=env, stdin=subprocess.DEVNULL)
        if done.returncode != 0:
            return ["setup ended with status %d" % done.returncode]
    return []


def run_case(case, lane, buffer_bytes):
    expect = case.expect
    # The run directory holds only what the case puts there; what the lane
    # needs besides lives next to it, and so do the files of OUTSIDE, which
    # stand for files of the judge that a run must never touch.
    with tempfile.TemporaryDirectory(prefix="mstcheck-") as scratch:
        run_dir = os.path.join(scratch, "run")
        outside = os.path.join(scratch, "outside")
        os.mkdir(run_dir)
        os.mkdir(outside)
        problems = prepare(case, run_dir, outside, buffer_bytes)
        if problems:
            return problems
        before = harness.snapshot(run_dir)
        outside_before = harness.snapshot(outside)
        old_report = harness.report_bytes(run_dir)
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
        after = harness.snapshot(run_dir)
        outside_after = harness.snapshot(outside)

        status = int(expect.get("status", "0"))
        harness.check_streams(result.returncode, status, result.stdout, result.stderr, problems)
        if status == 217:
            harness.check_diagnostic(result.stdout, expect, problems)
        harness.check_report(expect.get("report", "unchanged"), before, after, old_report,
                             harness.report_bytes(run_dir), problems)
        harness.check_untouched(before, after, problems)
        harness.check_untouched(outside_before, outside_after, problems, keep=(),
                                where=" outside the run directory")
    return problems


def skip_reason(case, platform, address_space_limit):
    """Why the case does not run on this lane, or None."""
    expect = case.expect
    if not address_space_limit and "as=" in expect.get("limit", ""):
        return "an address-space limit, which this build cannot run under"
    wanted = expect.get("platform", platform)
    if wanted != platform:
        return "for %s only" % wanted
    return None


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
    buffer_bytes = harness.buffer_bytes()
    tally = harness.Tally()
    for folder in options.cases:
        case = harness.Case(folder)
        reason = skip_reason(case, options.platform, not options.no_address_space_limit)
        if reason:
            tally.skip(case.name, reason)
        else:
            tally.record(case.name, run_case(case, lane, buffer_bytes))
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
