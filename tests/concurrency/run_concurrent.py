#!/usr/bin/env python3
"""Runs the checker beside other processes, as a judging system does.

  run_concurrent.py --binary mstcheck --jury mstjury --generator mstgen [ROW ...]

Judging systems run tests in parallel, each in a run directory of its own,
on the same test files; and a contestant's program may leave something
running in the run directory that keeps changing what stands under the name
"report". Each row arranges one such neighbour:

  readers-*    other readers holding the test files (a shared lock), two
               checkers started together on one test, a checker started
               together with mstjury validate: every verdict right
  racer-*      a process adding and removing a hard link to a jury file, a
               symbolic link to a file outside the run directory, or a named
               pipe as "report" during many runs: every run ends in a verdict
               in a fresh file or in "Access denied", and the files behind
               the links stay as they were
  report-*     a named pipe "report" with a reader, which must get nothing;
               a process holding the old report open, whose later writes
               must not reach the new one

The status is 1 when a row failed, else 0.
"""
import fcntl
import multiprocessing
import os
import stat
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

TIME_LIMIT = 60
ACCEPTED = ("10 - Все гаразд".encode("cp1251") + b"\r\n")
ACCESS_DENIED = b"EInOutError : Access denied"
# Enough edges that two runs started together overlap for most of their time.
PARALLEL_EDGES = 400000
PARALLEL_ROUNDS = 25
RACE_RUNS = 300
EXAMPLE = {"in": b"3 3\n1 2 5\n2 3 4\n1 3 7\n", "out": b"2 1\n", "ans": b"1 2\n"}


class Tools:
    def __init__(self, options, scratch):
        self.checker = os.path.abspath(options.binary)
        self.jury = os.path.abspath(options.jury)
        self.generator = os.path.abspath(options.generator)
        self.scratch = scratch
        self._test = None

    def large_test(self):
        """A task of PARALLEL_EDGES edges with its answer and an accepted output."""
        if self._test is None:
            folder = os.path.join(self.scratch, "test")
            os.mkdir(folder)
            subprocess.run([self.generator, "-n", "4096", "-m", str(PARALLEL_EDGES), "-s", "3", "-o", "mst", folder],
                           check=True, stdout=subprocess.DEVNULL)
            self._test = {k: os.path.join(folder, f) for k, f in
                          (("in", "input"), ("out", "mst"), ("ans", "answer"))}
        return self._test

    def start_checker(self, run_dir, files):
        return subprocess.Popen([self.checker, "10", files["in"], files["out"], files["ans"]], cwd=run_dir,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def run_dir_in(scratch, name):
    path = os.path.join(scratch, name)
    os.mkdir(path)
    return path


def finished(process, problems, what):
    """The process's status, standard output and standard error."""
    try:
        out, err = process.communicate(timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
        problems.append("%s: no end within %d seconds" % (what, TIME_LIMIT))
    return process.returncode, out, err


def check_accepted(process, run_dir, problems, what):
    code, out, err = finished(process, problems, what)
    report = harness.report_bytes(run_dir)
    if code != 0 or out or err or report != ACCEPTED:
        problems.append("%s: status %s, stdout %r, stderr %r, report %r" % (what, code, out[:80], err[:80], report))


def readers_holding_the_test(tools, scratch):
    """Other readers hold every test file under a shared lock while the
    checker runs: it judges as if they were not there."""
    problems = []
    test = tools.large_test()
    holders = []
    try:
        for path in test.values():
            holder = open(path, "rb")
            fcntl.flock(holder, fcntl.LOCK_SH)
            holders.append(holder)
        run_dir = run_dir_in(scratch, "run")
        check_accepted(tools.start_checker(run_dir, test), run_dir, problems, "checker")
    finally:
        for holder in holders:
            holder.close()
    return problems


def two_checkers_together(tools, scratch):
    problems = []
    test = tools.large_test()
    dirs = [run_dir_in(scratch, "run-a"), run_dir_in(scratch, "run-b")]
    for round_number in range(PARALLEL_ROUNDS):
        runs = [tools.start_checker(d, test) for d in dirs]
        for process, run_dir, name in zip(runs, dirs, "ab"):
            check_accepted(process, run_dir, problems, "round %d, checker %s" % (round_number, name))
        if problems:
            break
    return problems


def checker_beside_validate(tools, scratch):
    problems = []
    test = tools.large_test()
    run_dir = run_dir_in(scratch, "run")
    for round_number in range(PARALLEL_ROUNDS):
        jury = subprocess.Popen([tools.jury, "validate", test["in"], test["ans"]], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        check_accepted(tools.start_checker(run_dir, test), run_dir, problems, "round %d, checker" % round_number)
        code, out, err = finished(jury, problems, "round %d, mstjury" % round_number)
        if code != 0 or not out.rstrip().endswith(b": sound"):
            problems.append("round %d, mstjury validate: status %d, %r %r" % (round_number, code, out[-120:], err))
        if problems:
            break
    return problems


def remove_report():
    try:
        os.unlink("report")
    except FileNotFoundError:
        pass


def race(plant, stop):
    """Keeps putting something of its own under the name "report", in place
    of whatever stands there, and removing it again."""
    while not stop.is_set():
        remove_report()
        try:
            plant()
        except FileExistsError:
            continue
        remove_report()


def racer_row(make_planter):
    def row(tools, scratch):
        problems = []
        run_dir = run_dir_in(scratch, "run")
        outside = run_dir_in(scratch, "outside")
        for name, data in EXAMPLE.items():
            with open(os.path.join(run_dir, name), "wb") as f:
                f.write(data)
        with open(os.path.join(outside, "judge-file"), "wb") as f:
            f.write(b"jury data\n")
        before = harness.snapshot(run_dir)
        outside_before = harness.snapshot(outside)
        stop = multiprocessing.Event()
        os.chdir(run_dir)
        racer = multiprocessing.Process(target=race, args=(make_planter(run_dir, outside), stop))
        racer.start()
        verdicts = refusals = 0
        try:
            for run in range(RACE_RUNS):
                done = subprocess.run([tools.checker, "10", "in", "out", "ans"], cwd=run_dir,
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=TIME_LIMIT)
                if done.returncode == 0 and not done.stdout and not done.stderr:
                    verdicts += 1
                elif done.returncode == 217 and done.stdout.split(b"\r\n")[1:2] == [ACCESS_DENIED]:
                    refusals += 1
                else:
                    problems.append("run %d: status %d, stdout %r, stderr %r" %
                                    (run, done.returncode, done.stdout[:120], done.stderr[:120]))
                    break
        finally:
            stop.set()
            racer.join()
            os.chdir(scratch)
        report = os.path.join(run_dir, "report")
        if os.path.lexists(report):
            st = os.lstat(report)
            # Whatever the racer left last is its own; a report is the verdict.
            if stat.S_ISREG(st.st_mode) and st.st_nlink == 1 and harness.report_bytes(run_dir) not in (ACCEPTED, b""):
                problems.append("report holds %r" % harness.report_bytes(run_dir))
        harness.check_untouched(before, harness.snapshot(run_dir), problems)
        harness.check_untouched(outside_before, harness.snapshot(outside), problems, keep=(),
                                where=" outside the run directory")
        if verdicts == 0:
            problems.append("no run of %d gave a verdict: the race was never lost" % RACE_RUNS)
        print("     %d verdicts, %d refusals" % (verdicts, refusals))
        return problems
    return row


def hard_link_to_answer(run_dir, outside):
    return lambda: os.link(os.path.join(run_dir, "ans"), "report")


def symbolic_link_outside(run_dir, outside):
    return lambda: os.symlink(os.path.join(outside, "judge-file"), "report")


def named_pipe(run_dir, outside):
    return lambda: os.mkfifo("report")


def prepared_run_dir(scratch):
    run_dir = run_dir_in(scratch, "run")
    for name, data in EXAMPLE.items():
        with open(os.path.join(run_dir, name), "wb") as f:
            f.write(data)
    return run_dir


def report_pipe_with_reader(tools, scratch):
    """A reader waits on a named pipe "report": it is refused, not written."""
    problems = []
    run_dir = prepared_run_dir(scratch)
    pipe = os.path.join(run_dir, "report")
    os.mkfifo(pipe)
    reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
    try:
        done = subprocess.run([tools.checker, "10", "in", "out", "ans"], cwd=run_dir, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=TIME_LIMIT)
        if done.returncode != 217 or done.stdout.split(b"\r\n")[1:2] != [ACCESS_DENIED]:
            problems.append("status %d, stdout %r" % (done.returncode, done.stdout[:120]))
        try:
            got = os.read(reader, 4096)
        except BlockingIOError:
            got = b""
        if got:
            problems.append("the pipe's reader got %r" % got)
    finally:
        os.close(reader)
    if not stat.S_ISFIFO(os.lstat(pipe).st_mode):
        problems.append("the pipe was replaced")
    return problems


def old_report_held_by_writer(tools, scratch):
    """A process still holds the old report open for writing: what it writes
    after the run never reaches the new report."""
    problems = []
    run_dir = prepared_run_dir(scratch)
    path = os.path.join(run_dir, "report")
    with open(path, "wb") as f:
        f.write(b"0 - an older report\r\n")
    writer = os.open(path, os.O_WRONLY)
    try:
        done = subprocess.run([tools.checker, "10", "in", "out", "ans"], cwd=run_dir, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=TIME_LIMIT)
        os.write(writer, b"written later by the old holder\r\n")
    finally:
        os.close(writer)
    if done.returncode != 0 or done.stdout or done.stderr:
        problems.append("status %d, stdout %r, stderr %r" % (done.returncode, done.stdout[:120], done.stderr[:120]))
    if harness.report_bytes(run_dir) != ACCEPTED:
        problems.append("report %r, expected %r" % (harness.report_bytes(run_dir), ACCEPTED))
    return problems


ROWS = {
    "readers-holding-the-test": readers_holding_the_test,
    "readers-two-checkers-together": two_checkers_together,
    "readers-checker-beside-validate": checker_beside_validate,
    "racer-hard-link-to-answer": racer_row(hard_link_to_answer),
    "racer-symbolic-link-outside": racer_row(symbolic_link_outside),
    "racer-named-pipe": racer_row(named_pipe),
    "report-pipe-with-reader": report_pipe_with_reader,
    "report-old-one-held-by-writer": old_report_held_by_writer,
}


def main():
    return harness.run_rows_beside_the_jury(__doc__, ROWS, Tools, "mstcheck-concurrent-")


if __name__ == "__main__":
    sys.exit(main())
