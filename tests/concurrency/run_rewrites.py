#!/usr/bin/env python3
"""Runs checkers while the jury's tools rewrite the test they judge.

  run_rewrites.py --binary mstcheck --jury mstjury --generator mstgen [--shell-redirect] [ROW ...]

A jury mends or regenerates tests while a contest is being judged: several
checkers, each in a run directory of its own, judge one test of some
hundred thousand edges with a correct tree, over and over, while a writer
rewrites the test's files REWRITES times with the same content:

  answer-rewritten   `mstjury answer input -o answer`
  test-regenerated   `mstgen` with the test's own seed: the input, the
                     answer and the contestant output

Every verdict must be the accepted one: a checker meets the old file or the
new one, each whole, never a part of one (a tree judged against a cut
answer is rejected with status 0; a cut input can end the run in status
217). The writer must succeed each time, and the checkers judge from before
its first rewrite to after its last; afterwards the files are as before and
nothing is left beside them.

  test-reseeded      `mstgen` with another seed and with the test's own in
                     turn, while CHECKERS_RESEEDED checkers judge a tree of
                     the first seed's test (another than its answer, kept
                     outside the folder): every verdict must be the one of
                     the first seed's test or the one of the second's, never
                     one of a task input judged against the other seed's
                     answer (the outcomes of both mixes are judged first
                     and must differ from those two)
  test-reseeded-between-opens
                     one checker held up by strace as it opens the
                     contestant output, its task input open by then, while
                     the test is regenerated with the other seed: it must
                     judge the second seed's test (needs strace, else
                     skipped)
  test-reseeded-without-exchange
                     `mstgen` with the other seed where the exchange of two
                     names is refused (EINVAL, by a seccomp filter, as a
                     file system without it does): the files take their
                     names one by one, standard error says so, the jury's
                     other file stays and nothing is left beside (x86-64,
                     else skipped)
  test-half-replaced-without-exchange
                     the same, the answer's rename failing after the
                     input's (strace): status 1, and standard error says
                     that the input was replaced, not that nothing was
                     changed (needs strace, else skipped)

--shell-redirect rewrites the answer with `mstjury answer input > answer`,
which empties the file first: the in-place writing the tools replace, for
seeing the row fail. Point --generator at an mstgen that writes in place
for the same with the other row.

The status is 1 when a row failed, 77 when every row was skipped, else 0.
"""
import errno
import os
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402
import seccomp  # noqa: E402

TIME_LIMIT = 60
ACCEPTED = "10 - Все гаразд".encode("cp1251") + b"\r\n"
POINTS, EDGES, SEED = 4096, 300000, 5
CHECKERS = 4
REWRITES = 30


RESEEDED = ["-n", "1500", "-m", "60000", "-c", "1000"]
OTHER_SEED = 6
CHECKERS_RESEEDED = 8
RESEEDS = 120
HELD_UP_MICROSECONDS = 800000


def generator_command(generator, folder):
    return [generator, "-n", str(POINTS), "-m", str(EDGES), "-s", str(SEED), "-o", "mst", folder]


class Tools:
    def __init__(self, options):
        self.checker = os.path.abspath(options.binary)
        self.jury = os.path.abspath(options.jury)
        self.generator = os.path.abspath(options.generator)
        self.shell_redirect = options.shell_redirect


def make_test(tools, scratch):
    folder = os.path.join(scratch, "test")
    os.mkdir(folder)
    subprocess.run(generator_command(tools.generator, folder), check=True, stdout=subprocess.DEVNULL,
                   timeout=TIME_LIMIT)
    return folder


def answer_writer(tools, folder):
    """mstjury's answer in place of mstgen's (ascending edge numbers, where
    mstgen's is in Kruskal's order), so that every rewrite writes the same
    bytes; then the writer."""
    tree = subprocess.run([tools.jury, "answer", "input"], cwd=folder, check=True, capture_output=True,
                          timeout=TIME_LIMIT).stdout
    with open(os.path.join(folder, "answer"), "wb") as f:
        f.write(tree)
    if tools.shell_redirect:
        return ["sh", "-c", 'exec "$0" answer input > answer', tools.jury]
    return [tools.jury, "answer", "input", "-o", "answer"]


def generator_writer(tools, folder):
    return generator_command(tools.generator, ".")


def outcome(status, report):
    """The verdict line on status 0, else the diagnostic's line that says why."""
    lines = (report or b"").split(b"\r\n")
    return status, (lines[0] if status == 0 else b"".join(lines[1:2])).decode("cp1251", "replace")


def judged(tools, run_dir, files):
    done = subprocess.run([tools.checker, "10"] + files, cwd=run_dir, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=TIME_LIMIT)
    return outcome(done.returncode, harness.report_bytes(run_dir) if done.returncode == 0 else done.stdout)


class Counts:
    def __init__(self):
        self.lock = threading.Lock()
        self.accepted = 0
        self.other = {}  # (status, verdict or diagnostic) -> how many

    def add(self, status, report):
        """REPORT: the report's bytes on status 0, else standard output."""
        with self.lock:
            if status == 0 and report == ACCEPTED:
                self.accepted += 1
                return
            what = outcome(status, report)
            self.other[what] = self.other.get(what, 0) + 1

    def runs(self):
        return self.accepted + sum(self.other.values())


def judge_until(stop, tools, folder, run_dir, counts, first_runs, output=None):
    """Judges until a run that began after STOP was set."""
    argv = [tools.checker, "10", os.path.join(folder, "input"), output or os.path.join(folder, "mst"),
            os.path.join(folder, "answer")]
    first = True
    while True:
        stopped = stop.is_set()
        done = subprocess.run(argv, cwd=run_dir, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TIME_LIMIT)
        counts.add(done.returncode, harness.report_bytes(run_dir) if done.returncode == 0 else done.stdout)
        if first:
            first_runs.wait(TIME_LIMIT)
            first = False
        if stopped:
            return


def rewrite(argv, folder, first_runs, stop, results):
    """REWRITES runs of ARGV, once every checker has judged once."""
    try:
        first_runs.wait(TIME_LIMIT)
        for _ in range(REWRITES):
            done = subprocess.run(argv, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=TIME_LIMIT)
            results.append((done.returncode, done.stderr[-300:]))
    finally:
        stop.set()


def guarded(body, first_runs, stop, failures):
    """BODY's exception kept in FAILURES, and every other thread let go: a
    thread that dies must not leave the others waiting for it."""
    def run(*args):
        try:
            body(*args)
        except Exception as e:  # noqa: BLE001 - any failure is the row's
            failures.append("%s: %r" % (body.__name__, e))
            first_runs.abort()
            stop.set()
    return run


def run_beside_checkers(writer, checkers, scratch, first_runs, stop, problems, judge_args):
    """WRITER and CHECKERS threads of judge_until, each in a run directory of
    its own under SCRATCH with the arguments JUDGE_ARGS(run_dir), to the end
    of all."""
    threads = [writer]
    for i in range(checkers):
        run_dir = os.path.join(scratch, "run-%d" % i)
        os.mkdir(run_dir)
        threads.append(threading.Thread(target=guarded(judge_until, first_runs, stop, problems),
                                        args=judge_args(run_dir)))
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def report_failed_writes(writes, what, problems):
    """The writes that failed, the first three of them in PROBLEMS."""
    failed = [w for w in writes if w[0] != 0]
    for status, err in failed[:3]:
        problems.append("a %s ended in status %d: %r" % (what, status, err))
    return failed


def rewrite_row(make_writer):
    def row(tools, scratch):
        problems = []
        folder = make_test(tools, scratch)
        argv = make_writer(tools, folder)
        before = harness.snapshot(folder)
        counts = Counts()
        first_runs, stop, writes = threading.Barrier(CHECKERS + 1), threading.Event(), []
        writer = threading.Thread(target=guarded(rewrite, first_runs, stop, problems),
                                  args=(argv, folder, first_runs, stop, writes))
        run_beside_checkers(writer, CHECKERS, scratch, first_runs, stop, problems,
                            lambda run_dir: (stop, tools, folder, run_dir, counts, first_runs))
        failed_writes = report_failed_writes(writes, "rewrite", problems)
        for (status, what), n in sorted(counts.other.items(), key=lambda item: -item[1]):
            problems.append("%d runs: status %d, %r" % (n, status, what))
        harness.check_untouched(before, harness.snapshot(folder), problems, keep=())
        print("     %d runs: %d accepted, %d not; %d rewrites, %d failed" %
              (counts.runs(), counts.accepted, sum(counts.other.values()), len(writes), len(failed_writes)))
        return problems
    return row


def reseeded_generation(tools, folder, seed):
    subprocess.run([tools.generator] + RESEEDED + ["-s", str(seed), "-o", "mst2", folder], check=True,
                   stdout=subprocess.DEVNULL, timeout=TIME_LIMIT)


def two_seeds(tools, scratch):
    """The first seed's test in test/ and the tree judged, the first seed's
    mst2, beside it; the outcomes of judging it on the first seed's test, on
    the second's, and on the two mixes of their files. A string says why
    the row cannot be run."""
    folder, other, probe = (os.path.join(scratch, name) for name in ("test", "other", "probe"))
    for where, seed in ((folder, SEED), (other, OTHER_SEED)):
        os.mkdir(where)
        reseeded_generation(tools, where, seed)
    output = os.path.join(scratch, "tree")
    os.rename(os.path.join(folder, "mst2"), output)
    os.mkdir(probe)
    of = lambda where, name: os.path.join(where, name)  # noqa: E731
    first = judged(tools, probe, [of(folder, "input"), output, of(folder, "answer")])
    second = judged(tools, probe, [of(other, "input"), output, of(other, "answer")])
    mixes = {judged(tools, probe, [of(folder, "input"), output, of(other, "answer")]),
             judged(tools, probe, [of(other, "input"), output, of(folder, "answer")])}
    shutil.rmtree(other)
    if first != (0, ACCEPTED.rstrip(b"\r\n").decode("cp1251")):
        return "the first seed's own tree is not accepted: %r" % (first,)
    if first == second or mixes & {first, second}:
        return "a mix of the seeds' files cannot be told by its verdict: %r %r %r" % (first, second, mixes)
    return folder, output, first, second, mixes


def reseed_command(tools, seed):
    return [tools.generator] + RESEEDED + ["-s", str(seed), "."]


def test_reseeded(tools, scratch):
    problems = []
    prepared = two_seeds(tools, scratch)
    if isinstance(prepared, str):
        return [prepared]
    folder, output, first, second, mixes = prepared
    before = harness.snapshot(folder)
    seeds = [OTHER_SEED, SEED] * (RESEEDS // 2)
    counts = Counts()
    first_runs, stop, writes = threading.Barrier(CHECKERS_RESEEDED + 1), threading.Event(), []

    def reseed(first_runs, stop):
        try:
            first_runs.wait(TIME_LIMIT)
            for seed in seeds:
                done = subprocess.run(reseed_command(tools, seed), cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                                      timeout=TIME_LIMIT)
                writes.append((done.returncode, done.stderr[-300:]))
        finally:
            stop.set()

    writer = threading.Thread(target=guarded(reseed, first_runs, stop, problems), args=(first_runs, stop))
    run_beside_checkers(writer, CHECKERS_RESEEDED, scratch, first_runs, stop, problems,
                        lambda run_dir: (stop, tools, folder, run_dir, counts, first_runs, output))
    failed_writes = report_failed_writes(writes, "reseed", problems)
    seen = dict(counts.other)
    seen[first] = seen.get(first, 0) + counts.accepted
    for what in (first, second):
        if not seen.get(what):
            problems.append("no run judged the %s seed's test" % ("first" if what == first else "second"))
    for what, n in sorted(seen.items(), key=lambda item: -item[1]):
        if what not in (first, second):
            problems.append("%d runs: status %d, %r, of neither seed's test%s" %
                            (n, what[0], what[1], " (a mix)" if what in mixes else ""))
    harness.check_untouched(before, harness.snapshot(folder), problems, keep=())
    left = sorted(set(os.listdir(scratch)) - {"test", "tree", "probe"} -
                  {"run-%d" % i for i in range(CHECKERS_RESEEDED)})
    if left:
        problems.append("left beside the test: %s" % " ".join(left))
    print("     %d runs: %d of the first seed's test, %d of the second's; %d reseeds, %d failed" %
          (counts.runs(), seen.get(first, 0), seen.get(second, 0), len(writes), len(failed_writes)))
    return problems


def untraced_leaks():
    """The environment for a run under strace: LeakSanitizer, in a sanitized
    build, cannot look under ptrace and fails the run instead."""
    return dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")


def checker_of(tracer):
    """The checker that strace (TRACER) runs, once it runs."""
    for _ in range(TIME_LIMIT * 100):
        try:
            with open("/proc/%d/task/%d/children" % (tracer.pid, tracer.pid)) as f:
                children = f.read().split()
        except OSError:
            children = []
        if children:
            return int(children[0])
        time.sleep(0.01)
    return None


def held_names(pid):
    """The files PID holds open; none once it has ended."""
    names = []
    try:
        fds = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return names
    for fd in fds:
        try:
            names.append(os.readlink("/proc/%d/fd/%s" % (pid, fd)))
        except OSError:
            pass
    return names


# A loaded machine may let the held checker run on before the reseed comes
# between its opens: such a try proves nothing either way, and is made again.
BETWEEN_OPENS_TRIES = 5


def test_reseeded_between_opens(tools, scratch):
    """The checker held up (strace) as it opens the contestant output, its
    task input open by then, while the test is regenerated with the other
    seed: it must judge the second seed's test, its input opened again."""
    if shutil.which("strace") is None:
        return None
    for attempt in range(BETWEEN_OPENS_TRIES):
        attempt_scratch = os.path.join(scratch, "try-%d" % attempt)
        os.mkdir(attempt_scratch)
        problems = reseeded_between_opens(tools, attempt_scratch)
        if problems is not None:
            return problems
    return ["in %d tries the reseed never came between the opens of the input and the answer" % BETWEEN_OPENS_TRIES]


def reseeded_between_opens(tools, scratch):
    """One try of test_reseeded_between_opens: its problems, or None when the
    reseed did not come between the two opens."""
    prepared = two_seeds(tools, scratch)
    if isinstance(prepared, str):
        return [prepared]
    folder, output, first, second, mixes = prepared
    run_dir = os.path.join(scratch, "run")
    os.mkdir(run_dir)
    held_up = ["strace", "-f", "-qq", "-o", "/dev/null", "-P", output, "-e", "trace=openat",
               "-e", "inject=openat:delay_exit=%d:when=1" % HELD_UP_MICROSECONDS]
    argv = held_up + [tools.checker, "10", os.path.join(folder, "input"), output, os.path.join(folder, "answer")]
    tracer = subprocess.Popen(argv, cwd=run_dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              env=untraced_leaks())
    problems = []
    try:
        checker = checker_of(tracer)
        time.sleep(HELD_UP_MICROSECONDS / 4e6)
        old_input = os.path.join(folder, "input")
        opened = checker is not None and any(name == old_input for name in held_names(checker))
        reseed = subprocess.run(reseed_command(tools, OTHER_SEED), cwd=folder, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=TIME_LIMIT)
        # The input opened before the reseed, of the old version, now removed.
        stale = checker is not None and any(name.endswith("/input (deleted)") for name in held_names(checker))
        stdout, _ = tracer.communicate(timeout=TIME_LIMIT)
    finally:
        if tracer.poll() is None:
            tracer.kill()
            tracer.wait()
    if reseed.returncode != 0:
        return ["the reseed ended in status %d: %r" % (reseed.returncode, reseed.stderr[-300:])]
    if not (opened and stale):
        return None
    got = outcome(tracer.returncode, harness.report_bytes(run_dir) if tracer.returncode == 0 else stdout)
    if got != second:
        problems.append("status %d, %r, not the second seed's verdict %r%s" %
                        (got[0], got[1], second[1], " (a mix)" if got in mixes else ""))
    return problems


def test_reseeded_without_exchange(tools, scratch):
    """mstgen where the system answers the exchange of two names with
    EINVAL, as a file system without it does: the files take their names
    one by one, standard error says so, and the jury's other files stay."""
    if not seccomp.available():
        return None
    folder, other = os.path.join(scratch, "test"), os.path.join(scratch, "other")
    for where, seed in ((folder, SEED), (other, OTHER_SEED)):
        os.mkdir(where)
        reseeded_generation(tools, where, seed)
    with open(os.path.join(folder, "notes"), "wb") as f:
        f.write(b"jury notes\n")
    done = subprocess.run(reseed_command(tools, OTHER_SEED) + ["-o", "mst2"], cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=TIME_LIMIT,
                          preexec_fn=seccomp.installer({"renameat2": errno.EINVAL}))
    problems = []
    if done.returncode != 0:
        problems.append("status %d: %r" % (done.returncode, done.stderr[-300:]))
    if b"cannot exchange two folders: the files take their names one by one" not in done.stderr:
        problems.append("standard error does not say that the files were replaced one by one: %r" % done.stderr)
    for name in ("input", "answer", "mst2"):
        with open(os.path.join(folder, name), "rb") as got, open(os.path.join(other, name), "rb") as wanted:
            if got.read() != wanted.read():
                problems.append("%s is not the other seed's" % name)
    if sorted(os.listdir(folder)) != ["answer", "input", "mst2", "notes"]:
        problems.append("the test holds %s" % " ".join(sorted(os.listdir(folder))))
    if sorted(os.listdir(scratch)) != ["other", "test"]:
        problems.append("left beside the test: %s" % " ".join(sorted(os.listdir(scratch))))
    return problems


def test_half_replaced_without_exchange(tools, scratch):
    """The same, with the rename of the answer over its name failing (EIO,
    strace) after the input's: the run fails and says that the input was
    replaced, never that nothing was changed."""
    if shutil.which("strace") is None:
        return None
    folder, other = os.path.join(scratch, "test"), os.path.join(scratch, "other")
    for where, seed in ((folder, SEED), (other, OTHER_SEED)):
        os.mkdir(where)
        reseeded_generation(tools, where, seed)
    old_answer = harness.report_bytes(folder, "answer")
    # Renames: the input and the answer into the new version, then, the
    # exchange refused, each over its name: the fourth is the answer's.
    faults = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=rename,renameat2", "-e",
              "inject=renameat2:error=EINVAL", "-e", "inject=rename:error=EIO:when=4"]
    done = subprocess.run(faults + reseed_command(tools, OTHER_SEED), cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=TIME_LIMIT, env=untraced_leaks())
    problems = []
    if done.returncode != 1:
        problems.append("status %d, expected 1" % done.returncode)
    if b"answer cannot be put in its place: Input/output error; input replaced already" not in done.stderr or \
            b"nothing was changed" in done.stderr:
        problems.append("standard error does not say that the input was replaced: %r" % done.stderr)
    if harness.report_bytes(folder, "input") != harness.report_bytes(other, "input"):
        problems.append("the input is not the other seed's")
    if harness.report_bytes(folder, "answer") != old_answer:
        problems.append("the answer changed")
    if sorted(os.listdir(scratch)) != ["other", "test"]:
        problems.append("left beside the test: %s" % " ".join(sorted(os.listdir(scratch))))
    return problems


ROWS = {
    "answer-rewritten": rewrite_row(answer_writer),
    "test-regenerated": rewrite_row(generator_writer),
    "test-reseeded": test_reseeded,
    "test-reseeded-between-opens": test_reseeded_between_opens,
    "test-reseeded-without-exchange": test_reseeded_without_exchange,
    "test-half-replaced-without-exchange": test_half_replaced_without_exchange,
}


def shell_redirect_option(parser):
    parser.add_argument("--shell-redirect", action="store_true",
                        help="rewrite the answer in place, with a shell redirect")


def main():
    return harness.run_rows_beside_the_jury(__doc__, ROWS, lambda options, scratch: Tools(options),
                                            "mstcheck-rewrites-", shell_redirect_option,
                                            "no strace, or no seccomp filter here")


if __name__ == "__main__":
    sys.exit(main())
