#!/usr/bin/env python3
"""Runs cases of the jury tools mstjury and mstgen, one folder a case.

Every file of the folder but "expect" and "setup" is copied into an empty
run directory, where the tool runs; "setup", a bash script, is then run
there with -eu, for files too large to keep. "expect" holds "key: value"
lines:
  tool:     mstjury (the default) or mstgen, which runs only when --generator
            names it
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
  replaces: "PATH SAME": the file PATH, there before the run, is replaced by
            a new file (not written in place: another inode) that holds the
            bytes of SAME; every other name of the old file keeps its bytes
  limit:    "as=96M": the address-space limit of the run (K, M, G), and not
            with --no-address-space-limit (a sanitized build); "fsize=1K":
            the file-size limit, under which a write fails; posix only
  stdout:   "full" (/dev/full), "closed", or "broken" (a pipe whose reader
            has gone) in place of a pipe; posix only
  system:   "posix": the case is about what only a POSIX file system holds
            (symbolic links, named pipes, devices, control bytes in names);
            "windows": about what only the Windows build does, under wine
  hold:     "PATH [none|checker] [MS]": another process holds PATH open
            while the tool runs, with no sharing (none) or with the
            checker's (read and delete); for MS milliseconds from before
            the tool starts, or until it ends; windows only (--helper)
  then:     arguments of a run of mstjury after the tool's, once nothing
            holds a file (the test validated again, say): it must end with
            status 0 and standard output then-out, line by line
  then-out: a line of that run's standard output
Lines are compared without their line ends, so that the LF of the Linux
build and the CR LF of the Windows build both pass. Every case also checks
that the tool creates or changes no file. A case that this lane cannot run
is skipped; the status is 77 when every case given was.

  run_cases.py --binary PATH [--generator PATH] [--launch "wine" --helper PATH] [--no-address-space-limit] CASE...
"""
import argparse
import os
import re
import resource
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

TIME_LIMIT = 120


UNITS = {"": 1, "K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
OWN_FILES = ("expect", "setup")


def read_expect(case):
    expect = {"tool": "mstjury", "args": "validate input answer", "status": "0", "out": [], "err": [], "out-has": [],
              "limit": "", "stdout": "", "out-file": "", "creates": [], "replaces": [], "system": "", "hold": [],
              "then": "", "then-out": []}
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


def limits(expect):
    """The resource limits of the run: (resource, bytes) pairs."""
    if not expect["limit"]:
        return []
    match = re.fullmatch(r"(as|fsize)=(\d+)([KMG]?)", expect["limit"])
    if not match:
        raise ValueError("bad limit %r" % expect["limit"])
    kind = {"as": resource.RLIMIT_AS, "fsize": resource.RLIMIT_FSIZE}[match.group(1)]
    return [(kind, int(match.group(2)) * UNITS[match.group(3)])]


def skip_reason(expect, launch, address_space_limit, generator, helper):
    if expect["tool"] == "mstgen" and not generator:
        return "a case of mstgen, which this lane was not given"
    if expect["system"] not in ("", "posix", "windows"):
        raise ValueError("bad system %r" % expect["system"])
    if expect["system"] == "windows" and not launch:
        return "what only the Windows build does: windows only"
    if expect["system"] == "posix" and launch:
        return "links, named pipes, devices or control bytes in names: posix only"
    if expect["hold"] and not helper:
        return "a file held open by another Windows program: windows only"
    if expect["limit"] and launch:
        return "a resource limit: posix only"
    if expect["limit"].startswith("as=") and not address_space_limit:
        return "an address-space limit, which this lane cannot run under"
    if expect["stdout"] and launch:
        return "standard output on /dev/full, closed or broken: posix only"
    if expect["out-file"] and launch:
        return "standard output compared byte for byte: posix only"
    return None


def run_tool(argv, run_dir, expect):
    """The CompletedProcess of ARGV, standard output as the case asks."""
    limit = limits(expect)

    def prepare():
        for kind, size in limit:
            resource.setrlimit(kind, (size, size))
        if expect["stdout"] == "closed":
            os.close(1)
    if expect["stdout"] not in ("", "full", "closed", "broken"):
        raise ValueError("bad stdout %r" % expect["stdout"])
    if expect["stdout"] in ("full", "broken"):
        if expect["stdout"] == "full":
            sink = open("/dev/full", "wb")
        else:
            reader, writer = os.pipe()
            os.close(reader)
            sink = os.fdopen(writer, "wb")
        with sink:
            done = subprocess.run(argv, cwd=run_dir, stdin=subprocess.DEVNULL, stdout=sink,
                                  stderr=subprocess.PIPE, timeout=TIME_LIMIT, preexec_fn=prepare)
        done.stdout = b""
        return done
    return subprocess.run(argv, cwd=run_dir, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIME_LIMIT,
                          preexec_fn=prepare)


def check_replaced(run_dir, replaced, before_ids, problems):
    """Each PATH of REPLACED a new regular file holding the bytes of SAME."""
    for path, same in replaced:
        full = os.path.join(run_dir, path)
        if path not in before_ids:
            problems.append("%s was not there before the run" % path)
            continue
        st = os.lstat(full) if os.path.lexists(full) else None
        if st is None or not stat.S_ISREG(st.st_mode):
            problems.append("%s is no regular file after the run" % path)
            continue
        if (st.st_dev, st.st_ino) == before_ids[path]:
            problems.append("%s was written in place, not replaced by a new file" % path)
        with open(full, "rb") as f, open(os.path.join(run_dir, same), "rb") as g:
            if f.read() != g.read():
                problems.append("%s does not hold what %s holds" % (path, same))


def held(hold_lines, run_dir, launch, helper):
    """The holders of HOLD_LINES, each holding its file once it has said so."""
    holders = []
    for line in hold_lines:
        words = line.split()
        holder = subprocess.Popen(launch + [helper, "hold"] + words, cwd=run_dir, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE)
        holders.append(holder)
        if holder.stdout.readline() != b"held\n":
            release(holders)
            raise RuntimeError("the helper could not hold %s" % words[0])
    return holders


def release(holders):
    for holder in holders:
        holder.stdin.close()
        holder.wait(timeout=TIME_LIMIT)


def run_then(expect, run_dir, launch, tools, problems):
    """The run of mstjury that the case's "then" asks for, after the tool's."""
    done = subprocess.run(launch + [tools["mstjury"]] + expect["then"].split(), cwd=run_dir,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=TIME_LIMIT)
    if done.returncode != 0:
        problems.append("then: status %d, expected 0" % done.returncode)
    compare("then: standard output", lines_of(done.stdout, "then: standard output", problems), expect["then-out"],
            problems)


def run_case(case, launch, tools, helper):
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
        replaced = [line.split() for line in expect["replaces"]]
        before_ids = {path: (st.st_dev, st.st_ino) for path, _ in replaced
                      for st in [os.lstat(os.path.join(run_dir, path))] if os.path.lexists(os.path.join(run_dir, path))}
        holders = held(expect["hold"], run_dir, launch, helper)
        try:
            result = run_tool(launch + [tools[expect["tool"]]] + expect["args"].split(), run_dir, expect)
        except subprocess.TimeoutExpired:
            return ["no end within %d seconds" % TIME_LIMIT]
        finally:
            release(holders)
        created = [line.split() for line in expect["creates"]]
        harness.check_untouched(before, harness.snapshot(run_dir), problems,
                                keep=[path for path, _ in created + replaced])
        check_replaced(run_dir, replaced, before_ids, problems)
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
        if expect["then"]:
            run_then(expect, run_dir, launch, tools, problems)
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
    parser.add_argument("--generator", default="", help="mstgen, for the cases of mstgen")
    parser.add_argument("--launch", default="", help="command that runs the binary, e.g. wine")
    parser.add_argument("--helper", default="", help="the Windows lane's helper (tests/e2e/winhelper)")
    parser.add_argument("--no-address-space-limit", action="store_true",
                        help="skip the cases that limit the address space")
    parser.add_argument("cases", nargs="+", help="case folders")
    options = parser.parse_args()
    launch = shlex.split(options.launch)
    tools = {"mstjury": os.path.abspath(options.binary),
             "mstgen": os.path.abspath(options.generator) if options.generator else ""}
    tally = harness.Tally()
    for case in options.cases:
        name = os.path.basename(os.path.normpath(case))
        reason = skip_reason(read_expect(case), launch, not options.no_address_space_limit, options.generator,
                             options.helper)
        if reason:
            tally.skip(name, reason)
        else:
            tally.record(name, run_case(case, launch, tools, os.path.abspath(options.helper) if options.helper else ""))
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
