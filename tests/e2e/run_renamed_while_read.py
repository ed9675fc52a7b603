#!/usr/bin/env python3
"""Under wine: a test file renamed while mstcheck.exe reads it.

The checker opens its inputs with read and delete sharing, so that a jury
may take their names while it judges. Each row starts the checker through
wine on a large task input (or reference answer), stops its process with
SIGSTOP once it holds the file open (seen in /proc), has the helper rename
through wine, under wine's sharing rules, the held file away and a new
file into its name, lets the checker go on, and requires: both renames
done, the checker's verdict that of the old file read whole, the name
holding the new file. Wine refuses a rename over a file that is open,
whatever its sharing, so the new file takes the name once the old one has
left it; on Windows (10 1809 and later, NTFS) the jury's one rename over it
does both.

  run_renamed_while_read.py --binary MSTCHECK.EXE --helper WINHELPER.EXE --launch wine
"""
import argparse
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

TIME_LIMIT = 120
# Lines enough (about 110 MB, within the checker's edge limit) that it reads
# for a good part of a second: time to find it holding the file and stop it
# there.
EDGE_LINES = 8_000_000
OLD_INPUT = b"3 %d\n1 2 5\n2 3 4\n" % EDGE_LINES + b"1 3 999999999\n" * (EDGE_LINES - 2)
OUTPUT = b"1 2\n"
# Four points: the two listed edges are one too few, whatever the answer.
NEW_INPUT = b"4 3\n1 2 5\n2 3 4\n3 4 1\n"
NEW_ANSWER = b"3 1\n"

# Which file is renamed, the files of the run, and the verdict of the old
# file read whole.
ROWS = [
    ("in", {"in": OLD_INPUT, "out": OUTPUT, "ans": b"1 2\n"}, NEW_INPUT, "10 - Все гаразд"),
    ("ans", {"in": OLD_INPUT, "out": OUTPUT, "ans": b"1 2\n"}, NEW_ANSWER, "10 - Все гаразд"),
]


def holder_of(path, program):
    """The pid of a process of PROGRAM that has PATH open, or None."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if program.encode() not in f.read():
                    continue
            for fd in os.listdir("/proc/%s/fd" % pid):
                if os.readlink("/proc/%s/fd/%s" % (pid, fd)) == path:
                    return int(pid)
        except OSError:
            continue
    return None


def stopped(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "T"


def run_row(launch, binary, helper, name, files, new_bytes, verdict):
    problems = []
    with tempfile.TemporaryDirectory(prefix="renamed-") as run_dir:
        for file_name, data in files.items():
            with open(os.path.join(run_dir, file_name), "wb") as f:
                f.write(data)
        with open(os.path.join(run_dir, name + ".new"), "wb") as f:
            f.write(new_bytes)
        held = os.path.join(run_dir, name)
        # Started first: wine takes a while to start a program.
        renamer = subprocess.Popen(launch + [helper, "renames"], cwd=run_dir, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE)
        checker = subprocess.Popen(launch + [binary, "10", "in", "out", "ans"], cwd=run_dir,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            pid = None
            deadline = time.monotonic() + TIME_LIMIT
            while pid is None and checker.poll() is None and time.monotonic() < deadline:
                pid = holder_of(held, os.path.basename(binary))
            if pid is None:
                return ["the checker was never seen holding %s (it ended first, or never opened it)" % name]
            os.kill(pid, signal.SIGSTOP)
            while not stopped(pid):
                time.sleep(0.001)
            if holder_of(held, os.path.basename(binary)) != pid:
                return ["the checker let go of %s before it was stopped: run again" % name]
            for line in ("%s %s.old" % (name, name), "%s.new %s" % (name, name)):
                renamer.stdin.write(line.encode() + b"\n")
                renamer.stdin.flush()
                answer = renamer.stdout.readline().decode().strip()
                if answer != "renamed":
                    problems.append("rename %s while the checker reads %s: %s" % (line, name, answer))
            os.kill(pid, signal.SIGCONT)
            out, err = checker.communicate(timeout=TIME_LIMIT)
        finally:
            renamer.stdin.close()
            renamer.wait(timeout=TIME_LIMIT)
            if checker.poll() is None:
                checker.kill()
                checker.wait()
        if checker.returncode != 0 or out or err:
            problems.append("checker: status %d, output %r, error %r" % (checker.returncode, out[:200], err[:200]))
        report = harness.report_bytes(run_dir)
        wanted = verdict.encode("cp1251") + b"\r\n"
        if report != wanted:
            problems.append("report %r, wanted %r (the old %s read whole)" % (report, wanted, name))
        with open(held, "rb") as f:
            if f.read() != new_bytes:
                problems.append("%s does not hold the new file" % name)
        if not problems and os.path.getsize(held + ".old") != len(files[name]):
            problems.append("%s.old is not the old file" % name)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="mstcheck.exe")
    parser.add_argument("--helper", required=True, help="winhelper.exe")
    parser.add_argument("--launch", default="wine", help="the command that runs a Windows program")
    options = parser.parse_args()
    launch = shlex.split(options.launch)
    tally = harness.Tally()
    for name, files, new_bytes, verdict in ROWS:
        tally.record("renamed-while-read/" + name,
                     run_row(launch, os.path.abspath(options.binary), os.path.abspath(options.helper), name, files,
                             new_bytes, verdict))
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
