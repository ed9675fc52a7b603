#!/usr/bin/env python3
"""Runs cases of the jury tool mstjury, one folder a case.

Every file of the folder but "expect" and "setup" is copied into an empty
run directory, where the tool runs; "setup", a bash script, is then run
there with -eu, for files too large to keep. "expect" holds "key: value"
lines:
  args:     the arguments, split at blanks (default: validate input answer)
  status:   the exit status (default 0)
  out:      a line of standard output; when there are any, they are the
            whole of it, in this order
  err:      the same for standard error
  out-has:  a line that standard output holds somewhere
  out-file: a file of the run directory that standard output equals, byte
            for byte (posix only: the Windows build ends lines in CR LF)
  creates:  "PATH SAME": the run creates PATH, whose bytes are those of the
            file SAME of the run directory; any other file is left as it was
  limit:    "as=96M": the address-space limit of the run (K, M, G); posix
            only, and not with --no-address-space-limit (a sanitized build)
  stdout:   "full" (/dev/full) or "closed" in place of a pipe; posix only
Lines are compared without their line ends, so that the LF of the Linux
build and the CR LF of the Windows build both pass. Every case also checks
that the tool creates or changes no file. A case that this lane cannot run
is skipped; the status is 77 when every case given was.

  run_cases.py --binary PATH [--launch "wine"] [--no-address-space-limit] CASE...
"""
import argparse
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

TIME_LIMIT = 120


UNITS = {"": 1, "K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
OWN_FILES = ("expect", "setup")


def read_expect(case):
    expect = {"args": "validate input answer", "status": "0", "out": [], "err": [], "out-has": [], "limit": "",
              "stdout": "", "out-file": "", "creates": []}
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


def address_space(expect):
    """The address-space limit in bytes, or None."""
    if not expect["limit"]:
        return None
    match = re.fullmatch(r"as=(\d+)([KMG]?)", expect["limit"])
    if not match:
        raise ValueError("bad limit %r" % expect["limit"])
    return int(match.group(1)) * UNITS[match.group(2)]


def skip_reason(expect, launch, address_space_limit):
    if expect["limit"] and (launch or not address_space_limit):
        return "an address-space limit, which this lane cannot run under"
    if expect["stdout"] and launch:
        return "standard output on /dev/full or closed: posix only"
    if expect["out-file"] and launch:
        return "standard output compared byte for byte: posix only"
    return None


def run_tool(argv, run_dir, expect):
    """The CompletedProcess of ARGV, standard output as the case asks."""
    limit = address_space(expect)

    def prepare():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        if expect["stdout"] == "closed":
            os.close(1)
    if expect["stdout"] not in ("", "full", "closed"):
        raise ValueError("bad stdout %r" % expect["stdout"])
    if expect["stdout"] == "full":
        with open("/dev/full", "wb") as full:
            done = subprocess.run(argv, cwd=run_dir, stdin=subprocess.DEVNULL, stdout=full,
                                  stderr=subprocess.PIPE, timeout=TIME_LIMIT, preexec_fn=prepare)
        done.stdout = b""
        return done
    return subprocess.run(argv, cwd=run_dir, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIME_LIMIT,
                          preexec_fn=prepare)


def run_case(case, launch, binary):
    expect = read_expect(case)
    problems = []
    with tempfile.TemporaryDirectory(prefix="mstjury-") as run_dir:
        for name in os.listdir(case):
            if name not in OWN_FILES:
                shutil.copy(os.path.join(case, name), os.path.join(run_dir, name))
        setup = os.path.join(case, "setup")
        if os.path.exists(setup):
            done = subprocess.run(["bash", "-eu", setup], cwd=run_dir, stdin=subprocess.DEVNULL,
                                  capture_output=True)
            if done.returncode != 0:
                return ["setup failed with status %d: %r" % (done.returncode, done.stderr[-300:])]
        before = harness.snapshot(run_dir)
        try:
            result = run_tool(launch + [binary] + expect["args"].split(), run_dir, expect)
        except subprocess.TimeoutExpired:
            return ["no end within %d seconds" % TIME_LIMIT]
        created = [line.split() for line in expect["creates"]]
        harness.check_untouched(before, harness.snapshot(run_dir), problems, keep=[path for path, _ in created])
        for path, same in created:
            if path in before:
                problems.append("%s was there before the run" % path)
            elif not os.path.exists(os.path.join(run_dir, path)):
                problems.append("%s was not created" % path)
            else:
                with open(os.path.join(run_dir, path), "rb") as f, open(os.path.join(run_dir, same), "rb") as g:
                    if f.read() != g.read():
                        problems.append("%s does not hold what %s holds" % (path, same))
        if expect["out-file"]:
            with open(os.path.join(run_dir, expect["out-file"]), "rb") as f:
                if result.stdout != f.read():
                    problems.append("standard output is not %s: %r" % (expect["out-file"], result.stdout[:200]))
    if result.returncode != int(expect["status"]):
        problems.append("status %d, expected %s" % (result.returncode, expect["status"]))
    out = lines_of(result.stdout, "standard output", problems)
    err = lines_of(result.stderr, "standard error", problems)
    if expect["out"] or not (expect["out-has"] or expect["out-file"]):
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
    parser.add_argument("--no-address-space-limit", action="store_true",
                        help="skip the cases that limit the address space")
    parser.add_argument("cases", nargs="+", help="case folders")
    options = parser.parse_args()
    launch = shlex.split(options.launch)
    binary = os.path.abspath(options.binary)
    tally = harness.Tally()
    for case in options.cases:
        name = os.path.basename(os.path.normpath(case))
        reason = skip_reason(read_expect(case), launch, not options.no_address_space_limit)
        if reason:
            tally.skip(name, reason)
        else:
            tally.record(name, run_case(case, launch, binary))
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
