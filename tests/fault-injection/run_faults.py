#!/usr/bin/env python3
"""Runs the checker under faults that a case folder cannot arrange.

  run_faults.py --binary BUILD/mstcheck [ROW ...]

A file-size limit of 0 with standard output a file: the diagnostic cannot be
written and is lost, and the status stays 217 (no SIGXFSZ ends the run).
A task input that is a named pipe with no writer, or a report that is one
with no reader: it exists, but it is no file to open, and the run must not
wait for the other end. Standard output closed, a pipe whose reader is gone,
or /dev/full: the diagnostic is lost and the status stays 217 (a verdict run
is not disturbed, even when the checker's files take the free descriptor 1).
A run directory that cannot be written, made so by the immutable flag or by
a read-only bind mount in a mount namespace of its own: the report is
refused, nothing is created or changed. A device given as a file is refused before it is opened: under strace, no
open of it but to look at it (O_PATH), so no terminal is allocated and no
line opened. A POSIX message-queue file, which passes for a regular one but
whose text the kernel makes up, is refused like the other such files (in a
mount namespace of its own). Locks refused by a sandbox's seccomp filter, as isolate's refuses flock
(ENOSYS), or by a file system that has none: no lock to be had is no lock,
and the run is judged; a lock that another holds (EWOULDBLOCK) still refuses
the open. Without /proc (unmounted in a mount namespace of its own) a run is
judged as with it, and the same file given twice is refused all the same.
A row whose fault this machine cannot arrange (no chattr, no mount
namespaces, no seccomp filter) is skipped and says so.
A read that fails partway through a file, the task input, the reference
answer or the contestant output (strace answers the Nth read of that file
alone with EIO): the failure is the sticky I/O error at the place it
arose, and is met in the order of the judging, whatever the pass read
first; each such row runs as the checker judges and with the table pass
forced (MSTCHECK_TABLE_PASS=1), with the outcome that the table pass has
always given; through an adapter, the judge failure says what the stop
means. A system short of descriptors or memory at any step of opening any
of the three files (strace answers that step alone with ENOMEM, EMFILE,
ENFILE or ENOLCK) stops the run, old report kept, never gives the file's
verdict, with /proc and without it (unmounted in a mount namespace); through an adapter it is the judge's failure, said so. The table pass forced is seen to take the table: the largest
task that announces every edge stops under a 40 MiB address-space limit
then, and is judged there when streamed. And no pass starts a thread or a
process: under a seccomp filter that kills the process on clone, clone3,
fork and vfork, the checker and each adapter (--adapters) judge the largest
task (made by --mstgen), streamed and by the table pass.
Every row also checks what holds for any run: nothing on standard error, no
entry of the run directory but "report" created or changed.
"""
import argparse
import errno
import os
import resource
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402
import seccomp  # noqa: E402

TASK = b"3 3\n1 2 5\n2 3 4\n1 3 7\n"
MALFORMED_TASK = b"3 3\n1 2 5\n2 3 x\n1 3 7\n"
FILES = {"in": TASK, "out": b"2 1\n", "ans": b"1 2\n"}
ARGS = ["10", "in", "out", "ans"]
ACCEPTED = "10 - Все гаразд"
TIME_LIMIT = 20
ROFS_ERROR = "Exception : Unknown Run-Time error : 150"

# name, fault, arguments, files, report before the run, status, report after
# ("unchanged" or the verdict line), diagnostic line 2 and line count when
# standard output is kept.
ROWS = [
    ("stdout-closed-conversion-stop", "stdout-closed", ["abc"] + ARGS[1:], FILES, b"old\r\n", 217, "unchanged", None),
    ("stdout-closed-task-input-on-descriptor-1", "stdout-closed", ARGS, dict(FILES, **{"in": MALFORMED_TASK}),
     b"old\r\n", 217, "unchanged", None),
    ("stdout-closed-verdict", "stdout-closed", ARGS, FILES, b"old\r\n", 0, ACCEPTED, None),
    ("stdout-broken-pipe-range-stop", "stdout-broken-pipe", ["40000"] + ARGS[1:], FILES, None, 217, "unchanged", None),
    ("stdout-broken-pipe-report-refused", "stdout-broken-pipe", ARGS, FILES, "directory", 217, "unchanged", None),
    ("stdout-full-device", "stdout-full", ["abc"] + ARGS[1:], FILES, None, 217, "unchanged", None),
    ("stdout-file-under-file-size-limit", "stdout-file-size-limit", ["abc"] + ARGS[1:], FILES, None, 217,
     "unchanged", None),
    ("input-is-named-pipe", "named-pipe", ARGS, {"out": FILES["out"], "ans": FILES["ans"]}, None, 0,
     "0 - Неможливо відкрити вхідний файл", None),
    ("report-is-named-pipe", "named-pipe", ARGS, FILES, "named pipe", 217, "unchanged",
     ("EInOutError : Access denied", 5)),
    ("directory-immutable", "immutable", ARGS, FILES, None, 217, "unchanged", ("EInOutError : Access denied", 5)),
    # An old report is removed, never rewritten: where the directory refuses
    # the removal, the report is refused too.
    ("directory-immutable-report-exists", "immutable", ARGS, FILES, b"old\r\n", 217, "unchanged",
     ("EInOutError : Access denied", 5)),
    ("directory-read-only-mount", "read-only-mount", ARGS, FILES, None, 217, "unchanged", (ROFS_ERROR, 5)),
    ("directory-read-only-mount-report-exists", "read-only-mount", ARGS, FILES, b"old\r\n", 217, "unchanged",
     (ROFS_ERROR, 5)),
] + [("device-looked-at-only-%s-as-%s" % (device, role), "device " + device, ARGS[:1] + [
    device if r == role else ARGS[1 + i] for i, r in enumerate(("in", "out", "ans"))], FILES, None, 0,
    "0 - Неможливо відкрити %s" % {"in": "вхідний файл", "out": "вихідний файл", "ans": "файл відповіді"}[role], None)
    for device, role in (("/dev/ptmx", "out"), ("/dev/kmsg", "out"), ("/dev/ttyS0", "in"), ("/dev/tty", "ans"))] + [
    ("output-is-a-message-queue", "message-queue", ["10", "in", "mq/out", "ans"], FILES, None, 0,
     "0 - Неможливо відкрити вихідний файл", None),
    # Without /proc the name is opened by name and compared with its look:
    # judged as with it, the same file given twice refused all the same.
    ("judged-without-proc", "no-proc", ARGS, FILES, b"old\r\n", 0, ACCEPTED, None),
    ("same-file-twice-without-proc", "no-proc", ["10", "in", "in", "ans"], FILES, None, 0,
     "0 - Неможливо відкрити вихідний файл", None),
] + [("locks-refused-" + name, "locks-refused-" + name, ARGS, FILES, b"old\r\n", 0, ACCEPTED, None)
     for name in ("ENOSYS", "EPERM", "EINVAL", "EOPNOTSUPP")] + [
    # Every lock held elsewhere, the report's too: no verdict at all.
    ("locks-held-elsewhere-EWOULDBLOCK", "locks-refused-EWOULDBLOCK", ARGS, FILES, b"old\r\n", 217, "unchanged",
     None),
]

# A read that fails partway through a file: the files, the file whose read
# fails and which read of it, the status, the report and the diagnostic. The
# files are larger than the scanner's buffer of 1 MiB, so that a read past
# the first fails. EIO is the failure code 162, which has no text.
EIO_STOP = ("Exception : Unknown Run-Time error : 162", 5)
RANGE_STOP = ("ERangeError : Range check error", 4)
EDGE_STOP_TASK = b"3 3\n1 2 5\n2 3 4\n70000 3 7\n"
LONG_TASK = b"3 200000\n" + b"1 2 5\n" * 199999 + b"2 3 4\n"
BLANKS = b" " * (3 << 19)
# A listing whose digits lie on both sides of the first buffer's end.
SPLIT_LISTING = b" " * ((1 << 20) - 1) + b"21\n"
READ_FAILURES = [
    ("task-input", {"in": LONG_TASK, "ans": b"1 200000\n", "out": b"200000 1\n"}, "in", 2, 217, "unchanged",
     EIO_STOP),
    ("task-input-third-read", {"in": b"3 400000\n" + b"1 2 5\n" * 399999 + b"2 3 4\n", "ans": b"1 400000\n",
                               "out": b"400000 1\n"}, "in", 3, 217, "unchanged", EIO_STOP),
    # The task input is read first: its failure comes before a malformed
    # number in either of the other files.
    ("task-input-before-malformed-reference", {"in": LONG_TASK, "ans": b"1 x\n", "out": b"200000 1\n"}, "in", 2,
     217, "unchanged", EIO_STOP),
    ("task-input-before-malformed-output", {"in": LONG_TASK, "ans": b"1 200000\n", "out": b"2 x\n"}, "in", 2,
     217, "unchanged", EIO_STOP),
    ("reference-answer", {"in": TASK, "ans": BLANKS + b"1 2\n", "out": b"2 1\n"}, "ans", 2, 217, "unchanged",
     EIO_STOP),
    ("reference-answer-after-a-number", {"in": TASK, "ans": b"1" + BLANKS + b"2\n", "out": b"2 1\n"}, "ans", 2,
     217, "unchanged", EIO_STOP),
    ("reference-answer-before-malformed-output", {"in": TASK, "ans": BLANKS + b"1 2\n", "out": b"2 x\n"}, "ans",
     2, 217, "unchanged", EIO_STOP),
    # The edge lines are judged before the reference answer.
    ("reference-answer-after-an-edge-stop", {"in": EDGE_STOP_TASK, "ans": BLANKS + b"1 2\n", "out": b"2 1\n"},
     "ans", 2, 217, "unchanged", RANGE_STOP),
    ("contestant-output-in-blanks", {"in": TASK, "ans": b"1 2\n", "out": BLANKS + b"2 1\n"}, "out", 2, 217,
     "unchanged", EIO_STOP),
    ("contestant-output-after-a-listing", {"in": TASK, "ans": b"1 2\n", "out": b"2" + BLANKS + b"1\n"}, "out", 2,
     217, "unchanged", EIO_STOP),
    # A number cut by the failure: read so far, and given as the read error.
    ("contestant-output-in-a-number", {"in": TASK, "ans": b"1 2\n", "out": SPLIT_LISTING}, "out", 2, 0,
     "0 - помилка зчитування вихідного файлу", None),
    ("contestant-output-after-an-edge-stop", {"in": EDGE_STOP_TASK, "ans": b"1 2\n", "out": SPLIT_LISTING}, "out",
     2, 217, "unchanged", RANGE_STOP),
    # More listings than the streaming pass keeps a record of: the table pass
    # reads on, and meets the failure.
    ("contestant-output-past-the-record", {"in": b"2 1\n1 2 5\n", "ans": b"1\n", "out": b"1\n" * 600000}, "out",
     2, 217, "unchanged", EIO_STOP),
]
PASSES = {"streamed": {}, "table-pass": {"MSTCHECK_TABLE_PASS": "1"}}
ROWS += [("read-fails-" + name + "-" + lane, "read-fails %s %d %s" % (target, nth, lane), ARGS, files, b"old\r\n",
          status, wanted, diagnostic)
         for name, files, target, nth, status, wanted, diagnostic in READ_FAILURES for lane in PASSES]

# The largest task's table under an address-space limit that the streaming
# pass does not need: the table pass, when forced, stops there.
ROWS += [("table-pass-forced-takes-the-table-" + lane, "address-space-40M " + lane, ARGS,
          {"in": b"2 8386560\n1 2 1\n", "out": b"1\n", "ans": b"1\n"}, None, status, wanted, diagnostic)
         for lane, status, wanted, diagnostic in (
             ("streamed", 0, ACCEPTED, None),
             ("table-pass", 217, "unchanged", ("EOutOfMemory : Out of memory", 4)))]

# A system short of descriptors or memory at one step of opening a file: the
# step, the system call that strace answers with the error (its Nth call on
# that file alone) and the error. Every shortage stops the run (status 217)
# whichever the file, the contestant output too, and leaves the old report
# as it was; the existence test, which only looks, takes a name it cannot
# look at for want of memory to exist, and the open that follows judges it.
# The file is opened through its look, /proc/self/fd/3 (the lowest free
# descriptor): that name is the look of each file in turn, so its Nth open
# is the Nth file's. Without /proc (unmounted in a mount namespace of its
# own) the name is opened once more, by name, and compared with its look.
REOPEN_ENTRY = "/proc/self/fd/3"
OPEN_STEPS = [
    ("existence-test", "newfstatat", 1, "ENOMEM"),
    ("look", "openat", 1, "ENOMEM"),
    ("look", "openat", 1, "EMFILE"),
    ("look-status", "newfstatat", 2, "ENOMEM"),
    ("look-file-system", "fstatfs", 1, "ENOMEM"),
    ("reopen", "openat", "order", "ENOMEM"),
    ("reopen", "openat", "order", "EMFILE"),
    ("reopen", "openat", "order", "ENFILE"),
    ("lock", "flock", 1, "ENOLCK"),
    ("no-proc-open", "openat", 2, "ENOMEM"),
    ("no-proc-open", "openat", 2, "EMFILE"),
    ("no-proc-open", "openat", 2, "ENFILE"),
    ("no-proc-identity", "newfstatat", 3, "ENOMEM"),
]
SHORTAGE_STOPS = {"ENOMEM": "EOutOfMemory : Out of memory", "ENOLCK": "EOutOfMemory : Out of memory",
                  "EMFILE": "EInOutError : Too many open files", "ENFILE": "EInOutError : Too many open files"}
ROWS += [("shortage-%s-%s-%s" % (target, step, error), "shortage %s %s %s %s %s" % (
    target, call, nth, error, "no-proc" if step.startswith("no-proc-") else "proc"), ARGS,
          FILES, b"old\r\n", 0 if step == "existence-test" else 217,
          ACCEPTED if step == "existence-test" else "unchanged",
          None if step == "existence-test" else (SHORTAGE_STOPS[error], 5))
         for target in ("in", "out", "ans") for step, call, nth, error in OPEN_STEPS]

# Unmounts /proc inside a new mount namespace and becomes the checker.


def shortage_trace(target, call, nth, error):
    """The strace command that answers the Nth CALL on TARGET alone with ERROR."""
    return ["strace", "-f", "-qq", "-o", "/dev/null", "-P", target, "-e", "trace=" + call,
            "-e", "inject=%s:error=%s:when=%s" % (call, error, nth)]


# Mounts a message-queue file system on the folder mq of the run directory,
# inside a new mount namespace, with one queue in it, and becomes the checker.
MESSAGE_QUEUE = 'mount -t mqueue none mq && : > mq/out && exec "$@"'

# Mounts the run directory read-only onto itself inside a new mount
# namespace, enters it there (the old working directory would still be the
# writable one beneath) and becomes the checker.
READ_ONLY_MOUNT = ('mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" && cd "$0" && exec "$@"')


def can_mount_message_queues():
    with tempfile.TemporaryDirectory() as d:
        probe = ["unshare", "-m", "--propagation", "private", "sh", "-c", "mount -t mqueue none \"$0\"", d]
        try:
            return subprocess.run(probe, capture_output=True).returncode == 0
        except FileNotFoundError:
            return False


def opens_of(trace, device):
    """The opens of DEVICE in strace's output TRACE that are more than a look."""
    return [line for line in trace.splitlines() if '"%s"' % device in line and "O_PATH" not in line]


def can_make_immutable():
    with tempfile.TemporaryDirectory() as d:
        if subprocess.run(["chattr", "+i", d], capture_output=True).returncode != 0:
            return False
        subprocess.run(["chattr", "-i", d], check=True)
        return True



def can_mount_read_only():
    with tempfile.TemporaryDirectory() as d:
        probe = ["unshare", "-m", "--propagation", "private", "sh", "-c", READ_ONLY_MOUNT, d, "true"]
        try:
            return subprocess.run(probe, capture_output=True).returncode == 0
        except FileNotFoundError:
            return False


def prepare(run_dir, files, report, fault):
    if fault == "message-queue":
        os.mkdir(os.path.join(run_dir, "mq"))
    if fault == "named-pipe" and "in" not in files:
        os.mkfifo(os.path.join(run_dir, "in"))
    for name, data in files.items():
        with open(os.path.join(run_dir, name), "wb") as f:
            f.write(data)
    if report == "directory":
        os.mkdir(os.path.join(run_dir, "report"))
    elif report == "named pipe":
        os.mkfifo(os.path.join(run_dir, "report"))
    elif report is not None:
        with open(os.path.join(run_dir, "report"), "wb") as f:
            f.write(report)


def launch(fault, binary, args, run_dir):
    """Runs the checker under FAULT; returns the status, standard output (None
    when it is not kept) and standard error."""
    command = [binary] + args
    if fault == "read-only-mount":
        command = ["unshare", "-m", "--propagation", "private", "sh", "-c", READ_ONLY_MOUNT, run_dir] + command
    if fault == "no-proc":
        command = harness.WITHOUT_PROC + command
    if fault == "message-queue":
        command = ["unshare", "-m", "--propagation", "private", "sh", "-c", MESSAGE_QUEUE, "sh"] + command
    if fault.startswith("device "):
        trace = os.path.join(os.path.dirname(run_dir), os.path.basename(run_dir) + ".trace")
        command = ["strace", "-f", "-qq", "-e", "trace=open,openat", "-o", trace] + command
    env = None
    if fault.startswith("read-fails "):
        _, target, nth, lane = fault.split()
        env = dict(os.environ, **PASSES[lane])
        command = ["strace", "-f", "-qq", "-o", "/dev/null", "-P", os.path.join(run_dir, target), "-e", "trace=read",
                   "-e", "inject=read:error=EIO:when=" + nth] + command
    if fault.startswith("address-space-40M "):
        env = dict(os.environ, **PASSES[fault.split()[1]])
    if fault.startswith("shortage "):
        # strace matches a path as it is written, and a descriptor by the
        # path it resolves to: the files are named by that path.
        _, target, call, nth, error, proc = fault.split()
        traced = os.path.join(run_dir, target)
        if nth == "order":
            traced, nth = REOPEN_ENTRY, str(1 + ("in", "out", "ans").index(target))
        command = shortage_trace(traced, call, nth, error) + [binary, args[0]] + [
            os.path.join(run_dir, name) for name in args[1:]]
        if proc == "no-proc":
            # strace stays outside, where /proc tells it the checker's paths.
            command = command[:-5] + harness.WITHOUT_PROC + command[-5:]
    kept = fault in ("immutable", "read-only-mount", "named-pipe") or fault.startswith(("read-fails ",
                                                                                          "address-space-40M ",
                                                                                          "shortage "))
    options = dict(cwd=run_dir, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=TIME_LIMIT, env=env)
    if fault.startswith("address-space-40M "):
        def small_address_space():
            resource.setrlimit(resource.RLIMIT_AS, (40 << 20, 40 << 20))
        options["preexec_fn"] = small_address_space
    if kept:
        try:
            result = subprocess.run(command, stdout=subprocess.PIPE, **options)
        except subprocess.TimeoutExpired:
            return None, None, b""
        return result.returncode, result.stdout, result.stderr
    if fault.startswith("device "):
        result = subprocess.run(command, stdout=subprocess.DEVNULL, **options)
        with open(trace) as f:
            opened = opens_of(f.read(), fault[len("device "):])
        os.unlink(trace)
        stderr = result.stderr + "".join("opened, not only looked at: %s\n" % line for line in opened).encode()
        return result.returncode, None, stderr
    if fault.startswith("locks-refused-"):
        refusal = getattr(errno, fault[len("locks-refused-"):])
        result = subprocess.run(command, stdout=subprocess.DEVNULL,
                                preexec_fn=seccomp.installer({"flock": refusal}), **options)
    elif fault == "stdout-closed":
        result = subprocess.run(command, preexec_fn=lambda: os.close(1), **options)
    elif fault == "stdout-file-size-limit":
        def no_file_growth():
            resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))
        with tempfile.TemporaryFile() as lost:
            result = subprocess.run(command, stdout=lost, preexec_fn=no_file_growth, **options)
    elif fault == "stdout-broken-pipe":
        reader, writer = os.pipe()
        os.close(reader)
        try:
            result = subprocess.run(command, stdout=writer, **options)
        finally:
            os.close(writer)
    else:
        with open("/dev/full", "wb") as full:
            result = subprocess.run(command, stdout=full, **options)
    return result.returncode, None, result.stderr


def run_row(row, binary, available):
    name, fault, args, files, report, status, wanted, diagnostic = row
    if not available.get(fault, True):
        return None
    problems = []
    with tempfile.TemporaryDirectory(prefix="mstcheck-fault-") as run_dir:
        prepare(run_dir, files, report, fault)
        before = harness.snapshot(run_dir)
        old_report = harness.report_bytes(run_dir)
        if fault == "immutable":
            subprocess.run(["chattr", "+i", run_dir], check=True)
        try:
            code, stdout, stderr = launch(fault, binary, args, run_dir)
        finally:
            if fault == "immutable":
                subprocess.run(["chattr", "-i", run_dir], check=True)
        after = harness.snapshot(run_dir)
        new_report = harness.report_bytes(run_dir)
    if code is None:
        problems.append("no end within %d seconds" % TIME_LIMIT)
        if stderr:
            problems.append("standard error: %r" % stderr[:200])
    else:
        harness.check_streams(code, status, stdout, stderr, problems)
    if stdout is not None and diagnostic:
        harness.check_diagnostic(stdout, {"diag": diagnostic[0], "lines": str(diagnostic[1])}, problems)
    harness.check_report(wanted, before, after, old_report, new_report, problems)
    harness.check_untouched(before, after, problems)
    return problems


# The filter of a sandbox that forbids new processes and threads by killing
# the process that asks for one.
# Each program on the largest task, as its judge calls it: the arguments
# (task input, contestant output, reference answer, feedback folder), what
# goes to standard input, and the status of an accepted output.
NO_THREAD_PROGRAMS = [
    ("mstcheck", None, lambda i, o, a, f: ["10", i, o, a], None, 0),
    ("mstcheck-testlib", None, lambda i, o, a, f: [i, o, a], None, 0),
    ("mstcheck-ejudge", None, lambda i, o, a, f: [i, o, a], None, 0),
    ("mstcheck-kattis", None, lambda i, o, a, f: [i, a, f], "out", 42),
    ("mstcheck-cms", None, lambda i, o, a, f: [i, a, o], None, 0),
]


def no_thread_rows(binary, adapters, mstgen, tally, wanted_rows):
    """The checker and each adapter on the largest task under seccomp.NO_NEW_TASKS,
    streamed and by the table pass; each must accept the reference tree."""
    names = ["no-thread-%s-%s" % (program, lane) for program, *_ in NO_THREAD_PROGRAMS for lane in PASSES]
    if wanted_rows and not set(names) & set(wanted_rows):
        return
    if not seccomp.available() or not adapters or not mstgen:
        for name in names:
            tally.skip(name, "needs a seccomp filter (x86-64 Linux), --adapters and --mstgen")
        return
    with tempfile.TemporaryDirectory(prefix="mstcheck-no-thread-") as scratch:
        task = os.path.join(scratch, "task")
        os.mkdir(task)
        made = subprocess.run([mstgen, "-n", "4096", "-m", "all", "-s", "1", "-o", "mst", task], capture_output=True)
        if made.returncode != 0:
            for name in names:
                tally.record(name, ["mstgen failed: %r" % made.stderr[:200]])
            return
        files = [os.path.join(task, n) for n in ("input", "mst", "answer")]
        for program, _, arguments, stdin_from, accepted in NO_THREAD_PROGRAMS:
            path = binary if program == "mstcheck" else os.path.join(adapters, program)
            for lane, variables in PASSES.items():
                name = "no-thread-%s-%s" % (program, lane)
                if wanted_rows and name not in wanted_rows:
                    continue
                run_dir = os.path.join(scratch, name)
                feedback = run_dir + "-feedback"
                os.mkdir(run_dir)
                os.mkdir(feedback)
                stdin = open(files[1], "rb") if stdin_from else subprocess.DEVNULL
                try:
                    done = subprocess.run([path] + arguments(*files, feedback), cwd=run_dir, stdin=stdin,
                                          capture_output=True, env=dict(os.environ, **variables),
                                          preexec_fn=seccomp.installer(seccomp.NO_NEW_TASKS), timeout=TIME_LIMIT)
                finally:
                    if stdin_from:
                        stdin.close()
                problems = []
                if done.returncode != accepted:
                    problems.append("status %d, expected %d (%s)" % (done.returncode, accepted,
                                                                     "killed by the filter" if done.returncode == -31
                                                                     else "stderr %r" % done.stderr[:200]))
                if program == "mstcheck":
                    problems += [] if harness.report_bytes(run_dir) == ACCEPTED.encode("cp1251") + b"\r\n" else [
                        "report %r" % harness.report_bytes(run_dir)]
                if program == "mstcheck-cms" and done.stdout != b"1.0\n":
                    problems.append("score line %r" % done.stdout)
                tally.record(name, problems)


# A read of the task input that fails, through an adapter: a judge failure
# whose message says what the stop means. EIO has no kind of its own, EACCES
# is an I/O error the checker names.
ADAPTER_READ_FAILURES = [
    ("EIO", "Exception : Unknown Run-Time error : 162 (a file error that the system reported, such as a read "
            "error)"),
    ("EACCES", "EInOutError : Access denied (a file error)"),
]


def adapter_read_failure_rows(adapters, tally, wanted_rows):
    names = ["adapter-read-fails-" + code for code, _ in ADAPTER_READ_FAILURES]
    if wanted_rows and not set(names) & set(wanted_rows):
        return
    if not adapters or not shutil.which("strace"):
        for name in names:
            tally.skip(name, "needs --adapters and strace")
        return
    for (code, meaning), name in zip(ADAPTER_READ_FAILURES, names):
        if wanted_rows and name not in wanted_rows:
            continue
        with tempfile.TemporaryDirectory(prefix="mstcheck-fault-") as run_dir:
            prepare(run_dir, {"in": LONG_TASK, "ans": b"1 200000\n", "out": b"200000 1\n"}, None, "")
            done = subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-P", os.path.join(run_dir, "in"),
                                   "-e", "trace=read", "-e", "inject=read:error=%s:when=2" % code,
                                   os.path.join(adapters, "mstcheck-testlib"), "in", "out", "ans"],
                                  cwd=run_dir, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIME_LIMIT)
        problems = []
        if done.returncode != 3:
            problems.append("status %d, expected 3 (a judge failure)" % done.returncode)
        if not done.stderr.startswith(b"FAIL ") or meaning.encode() not in done.stderr:
            problems.append("standard error %r does not give %r" % (done.stderr[:300], meaning))
        tally.record(name, problems)


# A shortage at a look or an open of each file, through each adapter: the
# judge's failure in its convention (status, channel), whose message names
# the stop and says what it means.
ADAPTER_SHORTAGES = [("look", "openat", 1, "ENOMEM"), ("open", "openat", 2, "EMFILE")]
SHORTAGE_MEANING = "(the judge ran out of file descriptors or memory: the judge's failure, not the submission's; " \
                   "judge it again)"
# The program, its arguments (task input, contestant output, reference
# answer, feedback folder), whether the contestant output comes on standard
# input, and the status of a judge failure.
ADAPTER_CALLS = [
    ("mstcheck-testlib", lambda i, o, a, f: [i, o, a], False, 3),
    ("mstcheck-ejudge", lambda i, o, a, f: [i, o, a], False, 6),
    ("mstcheck-kattis", lambda i, o, a, f: [i, a, f], True, 1),
    ("mstcheck-cms", lambda i, o, a, f: [i, a, o], False, 1),
]


def adapter_shortage_rows(adapters, tally, wanted_rows):
    rows = [("adapter-shortage-%s-%s-%s-%s" % (program[len("mstcheck-"):], target, step, error), program, arguments,
             on_stdin, failure, target, call, nth, error)
            for program, arguments, on_stdin, failure in ADAPTER_CALLS
            for target in (("in", "ans") if on_stdin else ("in", "out", "ans"))
            for step, call, nth, error in ADAPTER_SHORTAGES]
    rows = [row for row in rows if not wanted_rows or row[0] in wanted_rows]
    if not adapters or not shutil.which("strace"):
        for row in rows:
            tally.skip(row[0], "needs --adapters and strace")
        return
    for name, program, arguments, on_stdin, failure, target, call, nth, error in rows:
        with tempfile.TemporaryDirectory(prefix="mstcheck-fault-") as scratch:
            run_dir, feedback = os.path.join(scratch, "run"), os.path.join(scratch, "feedback")
            os.mkdir(run_dir)
            os.mkdir(feedback)
            prepare(run_dir, FILES, None, "")
            before = harness.snapshot(run_dir)
            files = [os.path.join(run_dir, n) for n in ("in", "out", "ans")]
            with open(files[1] if on_stdin else os.devnull, "rb") as stdin:
                done = subprocess.run(shortage_trace(os.path.join(run_dir, target), call, nth, error) + [
                    os.path.join(adapters, program)] + arguments(*files, feedback), cwd=run_dir, stdin=stdin,
                    capture_output=True, timeout=TIME_LIMIT)
            problems = []
            harness.check_untouched(before, harness.snapshot(run_dir), problems, keep=())
            message = done.stderr
            if program == "mstcheck-kattis":
                path = os.path.join(feedback, "judgemessage.txt")
                message = open(path, "rb").read() if os.path.exists(path) else b""
                if done.stderr:
                    problems.append("standard error: %r" % done.stderr[:200])
        if done.returncode != failure:
            problems.append("status %d, expected %d (a judge failure)" % (done.returncode, failure))
        if done.stdout:
            problems.append("standard output: %r" % done.stdout[:200])
        wanted = "%s %s" % (SHORTAGE_STOPS[error], SHORTAGE_MEANING)
        if wanted.encode() not in message or (program in ("mstcheck-testlib", "mstcheck-ejudge")
                                              and not message.startswith(b"FAIL ")):
            problems.append("message %r does not give %r" % (message[:400], wanted))
        tally.record(name, problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--adapters", help="the folder of the adapters, mstcheck-testlib and the others")
    parser.add_argument("--mstgen", help="the generator, for the largest task")
    parser.add_argument("--sanitized", action="store_true",
                        help="the checker is built with AddressSanitizer, which needs the address space that the "
                             "limited rows deny and a thread at its end that the no-thread rows forbid")
    parser.add_argument("rows", nargs="*")
    options = parser.parse_args()
    binary = os.path.abspath(options.binary)
    available = {"immutable": can_make_immutable(), "read-only-mount": can_mount_read_only()}
    available.update({row[1]: seccomp.available() for row in ROWS if row[1].startswith("locks-refused-")})
    available["message-queue"] = can_mount_message_queues()
    available.update({row[1]: shutil.which("strace") is not None and os.path.exists(row[1][len("device "):])
                      for row in ROWS if row[1].startswith("device ")})
    available.update({row[1]: shutil.which("strace") is not None for row in ROWS if row[1].startswith("read-fails ")})
    available.update({row[1]: not options.sanitized for row in ROWS if row[1].startswith("address-space-40M ")})
    # The sanitizers' runtime reads /proc as the process starts and ends.
    without_proc = not options.sanitized and harness.can_unmount_proc()
    available["no-proc"] = without_proc
    available.update({row[1]: shutil.which("strace") is not None and (without_proc or row[1].endswith(" proc"))
                      for row in ROWS if row[1].startswith("shortage ")})
    tally = harness.Tally()
    for row in ROWS:
        if options.rows and row[0] not in options.rows:
            continue
        problems = run_row(row, binary, available)
        if problems is None:
            tally.skip(row[0], "this machine cannot arrange a %s run" % row[1])
        else:
            tally.record(row[0], problems)
    adapter_read_failure_rows(options.adapters and os.path.abspath(options.adapters), tally, options.rows)
    adapter_shortage_rows(options.adapters and os.path.abspath(options.adapters), tally, options.rows)
    if not options.sanitized:
        no_thread_rows(binary, options.adapters and os.path.abspath(options.adapters),
                       options.mstgen and os.path.abspath(options.mstgen), tally, options.rows)
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
