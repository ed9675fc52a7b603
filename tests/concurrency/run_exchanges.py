#!/usr/bin/env python3
"""Runs the checker while the contestant output's name changes under it.

  run_exchanges.py --binary mstcheck [--seconds S] [--sanitized] [ROW ...]

The checker looks at a name and then opens it; whatever the name leads to
between the two, what is opened must be the file looked at:

  exchanged-with-device  a swapper exchanges the name, as fast as it can
                         (renameat2 RENAME_EXCHANGE), with a private device
                         node of /dev/zero's numbers (a named pipe where no
                         node can be made) in the same directory; each run
                         must judge the output or refuse it, and the node is
                         never opened (inotify IN_OPEN on it)
  exchanged-with-copy    the same with a copy of the output: every run is
                         the accepted one, never "cannot open"
  held-becomes-zero-link the checker is held (strace's delay injection)
                         right after its look at the name, which then
                         becomes a link to /dev/zero: the run is accepted
                         and /dev/zero is never opened
  ...-without-proc       the same in a mount namespace without /proc, where
                         the name is opened by name: what is opened is not
                         the file looked at, the name is looked at again and
                         refused, and /dev/zero is never read

The exchange rows run checkers for S seconds (default 4) in several run
directories at once, each with a swapper of its own.

The status is 1 when a row failed, else 0; 77 when every row was skipped.
"""
import argparse
import ctypes
import os
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

TASK = b"3 3\n1 2 5\n2 3 4\n1 3 7\n"
FILES = {"in": TASK, "out": b"2 1\n", "ans": b"1 2\n"}
ARGS = ["10", "in", "out", "ans"]
ACCEPTED = "10 - Все гаразд".encode("cp1251") + b"\r\n"
CANNOT_OPEN = "0 - Неможливо відкрити вихідний файл".encode("cp1251") + b"\r\n"
TIME_LIMIT = 20
RUN_DIRS = 4
HOLD_MICROSECONDS = 500000
# Unmounts /proc inside the mount namespace of "unshare -m" and becomes the
# checker.

IN_OPEN = 0x20
IN_NONBLOCK = os.O_NONBLOCK
INOTIFY_EVENT = struct.Struct("iIII")

# Exchanges its two arguments for ever; started as a process of its own, so
# that the checkers' runs do not wait for it.
SWAPPER = """
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
a, b = (os.fsencode(p) for p in sys.argv[1:3])
AT_FDCWD, RENAME_EXCHANGE = -100, 2
print(libc.renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE), flush=True)
while True:
    libc.renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE)
"""


def has_renameat2():
    return hasattr(ctypes.CDLL(None), "renameat2")


def prepare_run_dir(scratch, name):
    run_dir = os.path.join(scratch, name)
    os.mkdir(run_dir)
    for file, data in FILES.items():
        with open(os.path.join(run_dir, file), "wb") as f:
            f.write(data)
    return run_dir


def private_device(path):
    """A character device of /dev/zero's numbers at PATH, or a named pipe
    where this process may make no device or none can be opened (a nodev
    mount, which refuses the open before it is one); says which."""
    if not os.statvfs(os.path.dirname(path)).f_flag & os.ST_NODEV:
        try:
            os.mknod(path, stat.S_IFCHR | 0o666, os.stat("/dev/zero").st_rdev)
            return "device node"
        except PermissionError:
            pass
    os.mkfifo(path)
    return "named pipe"


class OpenWatch:
    """Counts the opens of one file, by inotify, from now on."""

    def __init__(self, path):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(IN_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, os.fsencode(path), IN_OPEN) < 0:
            raise OSError(ctypes.get_errno(), "inotify on %s" % path)

    def opens(self):
        count = 0
        while True:
            try:
                events = os.read(self.fd, 4096)
            except BlockingIOError:
                return count
            at = 0
            while at < len(events):
                _, mask, _, size = INOTIFY_EVENT.unpack_from(events, at)
                count += bool(mask & IN_OPEN)
                at += INOTIFY_EVENT.size + size

    def close(self):
        os.close(self.fd)


def run_checker(binary, run_dir):
    report = os.path.join(run_dir, "report")
    if os.path.lexists(report):
        os.unlink(report)
    result = subprocess.run([binary] + ARGS, cwd=run_dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=TIME_LIMIT)
    with open(report, "rb") as f:
        return result.returncode, f.read(), result.stdout + result.stderr


def exchanged_runs(binary, scratch, seconds, make_partner):
    """Runs checkers for SECONDS in RUN_DIRS run directories, each one's
    output exchanged with a partner that MAKE_PARTNER(path) makes; returns
    how many runs gave each (status, report, channels), and each partner."""
    outcomes = {}
    partners = []
    lock = threading.Lock()
    deadline = time.monotonic() + seconds

    def judge(index):
        run_dir = prepare_run_dir(scratch, "run%d" % index)
        partner = os.path.join(run_dir, "partner")
        partners.append((partner, make_partner(partner, os.path.join(run_dir, "out"))))
        swapper = subprocess.Popen([sys.executable, "-c", SWAPPER, "out", "partner"], cwd=run_dir,
                                   stdout=subprocess.PIPE)
        try:
            if swapper.stdout.readline().strip() != b"0":
                with lock:
                    outcomes[("swapper failed", b"", b"")] = 1
                return
            while time.monotonic() < deadline:
                outcome = run_checker(binary, run_dir)
                with lock:
                    outcomes[outcome] = outcomes.get(outcome, 0) + 1
        except (OSError, subprocess.SubprocessError) as e:
            with lock:
                outcomes[("no run", repr(e).encode(), b"")] = 1
        finally:
            swapper.send_signal(signal.SIGKILL)
            swapper.wait()

    threads = [threading.Thread(target=judge, args=(i,)) for i in range(RUN_DIRS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return outcomes, partners


def describe(outcomes):
    return ["%d runs: status %s, report %r%s" % (count, status, report, ", said %r" % said if said else "")
            for (status, report, said), count in sorted(outcomes.items(), key=lambda o: -o[1])]


def exchanged_with_device(binary, scratch, seconds):
    watches = []

    def device_partner(path, _out):
        kind = private_device(path)
        watches.append(OpenWatch(path))
        return kind

    outcomes, partners = exchanged_runs(binary, scratch, seconds, device_partner)
    opens = sum(w.opens() for w in watches)
    for w in watches:
        w.close()
    problems = []
    if opens:
        problems.append("the %s was opened: %d open events (inotify merges those that follow each other "
                        "unread)" % (partners[0][1], opens))
    wanted = {(0, ACCEPTED, b""), (0, CANNOT_OPEN, b"")}
    if problems or not outcomes or set(outcomes) - wanted:
        problems += ["%d runs:" % sum(outcomes.values())] + describe(outcomes)
    return problems, ["%d runs against a %s, never opened" % (sum(outcomes.values()), partners[0][1])] + describe(outcomes) if not problems else []


def exchanged_with_copy(binary, scratch, seconds):
    def copy_partner(path, out):
        shutil.copyfile(out, path)
        return "copy"

    outcomes, _ = exchanged_runs(binary, scratch, seconds, copy_partner)
    if set(outcomes) == {(0, ACCEPTED, b"")}:
        return [], ["%d runs, all accepted" % sum(outcomes.values())]
    return ["%d runs, not all accepted:" % sum(outcomes.values())] + describe(outcomes), []


def held_run(binary, run_dir, proc, act):
    """Runs the checker under strace, with /proc or (PROC false) in a mount
    namespace without it, holding it for HOLD_MICROSECONDS right after its
    first look at "out" and calling ACT(process) meanwhile. Returns the
    status, standard error and the trace of the calls that reach "out" or
    /dev/zero, each with its file."""
    out = os.path.join(run_dir, "out")
    trace = run_dir + ".trace"
    # strace matches a path as it is written: "out" is named by that path.
    command = ["strace", "-f", "-qq", "-y", "-o", trace, "-P", out, "-P", "/dev/zero", "-e", "trace=openat,read",
               "-e", "inject=openat:delay_exit=%d:when=1" % HOLD_MICROSECONDS]
    if not proc:
        command += harness.WITHOUT_PROC
    # A session of its own: a checker that never ends goes with its strace.
    process = subprocess.Popen(command + [binary, "10", "in", out, "ans"], cwd=run_dir, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
    act(process)
    try:
        _, stderr = process.communicate(timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        _, stderr = process.communicate()
        stderr += b"no end within %d seconds" % TIME_LIMIT
    with open(trace) as f:
        lines = f.read().splitlines()
    os.unlink(trace)
    return process.returncode, stderr, lines


def looks_at(process, path, seconds):
    """Waits until a process under PROCESS (strace) holds a descriptor of
    PATH; false when none does within SECONDS."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for task in os.listdir("/proc/%d/task" % process.pid):
            with open("/proc/%d/task/%s/children" % (process.pid, task)) as f:
                children = f.read().split()
            for child in children:
                try:
                    if any(os.readlink("/proc/%s/fd/%s" % (child, fd)) == path
                           for fd in os.listdir("/proc/%s/fd" % child)):
                        return True
                except OSError:
                    pass
        time.sleep(0.005)
    return False


def held_becomes_zero_link(binary, scratch, proc):
    """The checker held right after its look at "out", which then becomes a
    link to /dev/zero. With /proc the file looked at is judged and /dev/zero
    never opened; without it the name is opened, is not the file looked at,
    and is looked at again and refused, /dev/zero never read."""
    run_dir = prepare_run_dir(scratch, "run")
    out = os.path.join(run_dir, "out")
    problems = []

    def relink(process):
        if not looks_at(process, out, TIME_LIMIT / 2):
            problems.append("the checker was never seen holding its look at out")
        link = os.path.join(run_dir, "zero-link")
        os.symlink("/dev/zero", link)
        os.rename(link, out)

    status, stderr, lines = held_run(binary, run_dir, proc, relink)
    report = harness.report_bytes(run_dir)
    harmful = ("read(",) if not proc else ("openat(", "read(")
    reached = [line for line in lines
               if "</dev/zero>" in line and "O_PATH" not in line and line.split()[1].startswith(harmful)]
    problems += ["/dev/zero reached: " + line[:160] for line in reached[:3]]
    if len(reached) > 3:
        problems.append("/dev/zero reached %d times" % len(reached))
    wanted = ACCEPTED if proc else CANNOT_OPEN
    if (status, report) != (0, wanted):
        problems.append("status %s, report %r, expected 0 and %r" % (status, report, wanted))
    if stderr:
        problems.append("standard error %r" % stderr)
    return problems



ROWS = {
    "exchanged-with-device": exchanged_with_device,
    "exchanged-with-copy": exchanged_with_copy,
    "held-becomes-zero-link": lambda binary, scratch, _: (held_becomes_zero_link(binary, scratch, True), []),
    "held-becomes-zero-link-without-proc": lambda binary, scratch, _: (
        held_becomes_zero_link(binary, scratch, False), []),
}


def missing(row, sanitized):
    if row.startswith("exchanged-") and not has_renameat2():
        return "the C library has no renameat2"
    if row.startswith("held-") and shutil.which("strace") is None:
        return "no strace"
    if row.endswith("-without-proc") and sanitized:
        return "the sanitizers' runtime needs /proc"
    if row.endswith("-without-proc") and not harness.can_unmount_proc():
        return "no mount namespace in which to unmount /proc"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the checker")
    parser.add_argument("--sanitized", action="store_true",
                        help="the checker is built with the sanitizers, whose runtime needs /proc")
    parser.add_argument("--seconds", type=float, default=4, help="how long each exchange row runs")
    parser.add_argument("rows", nargs="*", help="rows to run (default: all)")
    options = parser.parse_args()
    unknown = [r for r in options.rows if r not in ROWS]
    if unknown:
        parser.error("unknown rows: %s" % " ".join(unknown))
    binary = os.path.abspath(options.binary)
    tally = harness.Tally()
    with tempfile.TemporaryDirectory(prefix="mstcheck-exchanges-") as scratch:
        for name in options.rows or ROWS:
            if missing(name, options.sanitized):
                tally.skip(name, missing(name, options.sanitized))
                continue
            with tempfile.TemporaryDirectory(dir=scratch) as row_scratch:
                problems, notes = ROWS[name](binary, row_scratch, options.seconds)
                tally.record(name, problems, notes)
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
