#!/usr/bin/env python3
"""Runs the jury's writers where an earlier writer was killed, or where the
name of their new file is taken, and holds them to flushing the directory.

  run_killed_writers.py --jury mstjury --generator mstgen [ROW ...]

A writer (`mstjury answer -o`, `mstgen`) writes each file as a new file
beside its name and renames it over the name. One that is killed leaves its
new file behind; in a container every writer may be process 1. Each row
takes a writer through one such case, on the test folder tests/07:

  WRITER-killed-then-rerun    killed by SIGKILL at its first fsync (strace),
                              as process 1 of a fresh pid namespace: the
                              names are left as they were and a new file is
                              left beside one; a rerun as process 1 again
                              succeeds, the leftover untouched, and
                              `mstjury validate` lists each leftover as a
                              warning, the test still sound
  WRITER-first-name-taken     as process 1, with NAME.1.new planted beside
                              each name, and the first random name it draws
                              (made 00000000 by strace) taken as well: it
                              draws again and succeeds
  WRITER-every-name-taken     every random name it draws taken: it gives up
                              after a few draws, more than one, with the
                              names as they were and nothing of its own left
  WRITER-directory-flushed    after each rename of a new file over its name,
                              the directory that holds the name is opened
                              and flushed (strace); mstgen's files go into a
                              new version of the test folder beside it,
                              which then takes the folder's name, and the
                              folder that holds both is flushed

WRITER is "answer" or "generator". The rows need strace, and the first two
of each writer root and unshare; a row without them is skipped. The status
is 1 when a row failed, 77 when every row was skipped, else 0.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

TIME_LIMIT = 60
TEST = "tests/07"
FIRST_SEED, SECOND_SEED = 11, 12
# A draw of the random part is one getrandom of 4 bytes.
DRAW = re.compile(r"getrandom\(.*, 4, 0\) += 4")
DRAWS_AT_MOST = 16
LEFTOVER = re.compile(r"^(input|answer|mst)\.[0-9a-f]+\.new$")
PID_NAMESPACE = ["unshare", "--pid", "--fork", "--mount-proc"]


class Tools:
    def __init__(self, options):
        self.jury = os.path.abspath(options.jury)
        self.generator = os.path.abspath(options.generator)

    def generate(self, folder, seed):
        return [self.generator, "-n", "60", "-m", "300", "-s", str(seed), "-o", "mst", folder]


class Writer:
    """A writer's command line, run in the scratch folder, the names it
    replaces, and the bytes each must hold afterwards."""

    def __init__(self, argv, expected, renamed_over):
        self.argv = argv
        self.expected = expected
        self.names = list(expected)
        self.renamed_over = sorted(renamed_over)
        self.failure_status = 2 if argv[1:2] == ["answer"] else 1


def answer_writer(tools, scratch):
    tree = run([tools.jury, "answer", TEST + "/input"], scratch).stdout
    return Writer([tools.jury, "answer", TEST + "/input", "-o", TEST + "/answer"], {"answer": tree}, [TEST + "/answer"])


def generator_writer(tools, scratch):
    reference = os.path.join(scratch, "reference")
    os.mkdir(reference)
    run(tools.generate(reference, SECOND_SEED), scratch)
    expected = {name: read(os.path.join(reference, name)) for name in ("input", "answer", "mst")}
    shutil.rmtree(reference)
    # Each file into the test's new version beside it, which then takes the
    # test's name at once.
    version = TEST + ".XXXXXXXX.new"
    return Writer(tools.generate(TEST, SECOND_SEED), expected, [TEST] + [version + "/" + name for name in expected])


def run(argv, cwd, check=True):
    env = None
    if argv[0] == "strace":
        # LeakSanitizer, in a sanitized build, cannot look under ptrace and
        # fails the run instead; the runs without strace still look.
        env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    return subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIME_LIMIT,
                          check=check, env=env)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def files_of(folder):
    return {name: read(os.path.join(folder, name)) for name in os.listdir(folder)}


def make_test(tools, scratch):
    """tests/07 as mstgen writes it with the first seed: every file differs
    from what the writers put in its place."""
    folder = os.path.join(scratch, TEST)
    os.makedirs(folder)
    run(tools.generate(folder, FIRST_SEED), scratch)
    return folder


def traced(argv, trace, options):
    return ["strace", "-f", "-qq", "-o", trace] + options + argv


def check_written(writer, folder, done, problems):
    if done.returncode != 0:
        problems.append("the writer ended in status %d: %r" % (done.returncode, done.stderr[-300:]))
        return
    for name, wanted in writer.expected.items():
        if read(os.path.join(folder, name)) != wanted:
            problems.append("%s does not hold what the writer writes" % name)


def check_left_as_it_was(before, folder, problems, why):
    after = files_of(folder)
    for name in sorted(set(before) | set(after)):
        if before.get(name) != after.get(name):
            problems.append("%s: %s %s" % (why, name, "changed" if name in before else "appeared"))


def killed_then_rerun(make_writer):
    def row(tools, scratch):
        problems = []
        folder = make_test(tools, scratch)
        writer = make_writer(tools, scratch)
        before = files_of(folder)
        trace = os.path.join(scratch, "trace")
        run(traced(PID_NAMESPACE + writer.argv, trace, ["-e", "trace=fsync", "-e", "inject=fsync:signal=KILL"]),
            scratch, check=False)
        if "killed by SIGKILL" not in read(trace).decode():
            return ["the writer was not killed at its first fsync"]
        killed = files_of(folder)
        leftovers = sorted(set(killed) - set(before))
        if not leftovers:
            problems.append("the killed writer left no new file")
        problems += ["the killed writer left %s, no new file of a name it replaces" % name
                     for name in leftovers if not LEFTOVER.match(name)]
        problems += ["the killed writer changed %s" % name for name in before if killed[name] != before[name]]
        done = run(PID_NAMESPACE + writer.argv, scratch, check=False)
        check_written(writer, folder, done, problems)
        for name in leftovers:
            if read(os.path.join(folder, name)) != killed[name]:
                problems.append("the rerun changed the leftover %s" % name)
        extra = set(os.listdir(folder)) - set(killed)
        if extra:
            problems.append("the rerun left %s" % " ".join(sorted(extra)))
        validated = run([tools.jury, "validate", "tests"], scratch, check=False)
        out = validated.stdout.decode().splitlines()
        if validated.returncode != 0:
            problems.append("validate ended in status %d: %r" % (validated.returncode, out[-3:]))
        for name in leftovers:
            if not any(line.startswith("  %s/%s: warning: " % (TEST, name)) for line in out):
                problems.append("validate lists no warning for %s: %r" % (name, out))
        return problems
    row.needs_pid_namespace = True
    return row


def draws_before_the_first(writer, scratch):
    """How many getrandom calls the writer makes before its first draw (the
    C library's own, at the start), from a run on a copy of the test; None
    when it draws none."""
    copy = os.path.join(scratch, "copy")
    shutil.copytree(os.path.join(scratch, "tests"), os.path.join(copy, "tests"))
    trace = os.path.join(scratch, "calibration")
    run(["strace", "-qq", "-o", trace, "-e", "trace=getrandom"] + writer.argv, copy)
    calls = [line for line in read(trace).decode().splitlines() if "getrandom(" in line]
    shutil.rmtree(copy)
    return next((i for i, line in enumerate(calls) if DRAW.search(line)), None)


def first_name_taken(make_writer):
    def row(tools, scratch):
        problems = []
        folder = make_test(tools, scratch)
        writer = make_writer(tools, scratch)
        skipped = draws_before_the_first(writer, scratch)
        if skipped is None:
            return ["the writer draws no random name"]
        planted = {"%s.1.new" % name: b"left by a killed writer\n" for name in writer.names}
        planted["%s.00000000.new" % writer.names[0]] = b"held by another writer\n"
        for name, data in planted.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        before = set(os.listdir(folder))
        trace = os.path.join(scratch, "trace")
        # Per process: the writer's first draw gives back its zeroed bytes.
        inject = "inject=getrandom:retval=4:when=%d" % (skipped + 1)
        done = run(traced(PID_NAMESPACE + writer.argv, trace, ["-e", "trace=getrandom", "-e", inject]), scratch,
                   check=False)
        check_written(writer, folder, done, problems)
        draws = [line for line in read(trace).decode().splitlines() if DRAW.search(line)]
        if not draws or "INJECTED" not in draws[0]:
            problems.append("the first draw was not the one made 00000000: %r" % draws[:2])
        for name, data in planted.items():
            if read(os.path.join(folder, name)) != data:
                problems.append("%s changed" % name)
        extra = set(os.listdir(folder)) - before
        if extra:
            problems.append("the writer left %s" % " ".join(sorted(extra)))
        return problems
    row.needs_pid_namespace = True
    return row


def every_name_taken(make_writer):
    def row(tools, scratch):
        problems = []
        folder = make_test(tools, scratch)
        writer = make_writer(tools, scratch)
        with open(os.path.join(folder, "%s.00000000.new" % writer.names[0]), "wb") as f:
            f.write(b"held by another writer\n")
        before = files_of(folder)
        trace = os.path.join(scratch, "trace")
        done = run(traced(writer.argv, trace, ["-e", "trace=getrandom", "-e", "inject=getrandom:retval=4"]),
                   scratch, check=False)
        if done.returncode != writer.failure_status:
            problems.append("status %d, expected %d" % (done.returncode, writer.failure_status))
        if b"cannot be created: access refused" not in done.stderr:
            problems.append("standard error does not say that the new file cannot be created: %r" % done.stderr)
        draws = sum(1 for line in read(trace).decode().splitlines() if DRAW.search(line))
        if not 1 < draws <= DRAWS_AT_MOST:
            problems.append("%d draws, expected more than one and at most %d" % (draws, DRAWS_AT_MOST))
        check_left_as_it_was(before, folder, problems, "after the failed run")
        return problems
    row.needs_pid_namespace = False
    return row


OPENED_DIRECTORY = re.compile(r'^\d+ +openat\(AT_FDCWD, "([^"]*)", [^)]*O_DIRECTORY[^)]*\) += (\d+)$')
RENAMED = re.compile(r'^\d+ +rename(?:at2?)?\((?:AT_FDCWD, )?"[^"]*", (?:AT_FDCWD, )?"([^"]*)"(?:, \w+)?\) += 0$')
FLUSHED = re.compile(r"^\d+ +fsync\((\d+)\) += 0$")
RANDOM_PART = re.compile(r"\.[0-9a-f]{8}\.new")


def directory_flushed(make_writer):
    def row(tools, scratch):
        problems = []
        make_test(tools, scratch)
        writer = make_writer(tools, scratch)
        trace = os.path.join(scratch, "trace")
        done = run(traced(writer.argv, trace, ["-e", "trace=openat,fsync,rename,renameat,renameat2"]), scratch,
                   check=False)
        check_written(writer, os.path.join(scratch, TEST), done, problems)
        seen, unflushed = [], []  # the names renamed over; those whose directory is not flushed since
        directories = {}  # descriptor -> the directory it was opened on
        for line in read(trace).decode().splitlines():
            if RENAMED.match(line):
                seen.append(RENAMED.match(line).group(1))
                unflushed.append(seen[-1])
            elif OPENED_DIRECTORY.match(line):
                path, fd = OPENED_DIRECTORY.match(line).groups()
                directories[fd] = path
            elif FLUSHED.match(line) and FLUSHED.match(line).group(1) in directories:
                flushed = directories.pop(FLUSHED.match(line).group(1))
                unflushed = [name for name in unflushed if os.path.dirname(name) != flushed]
        # The scratch folder's path and the random part of a name left out.
        shown = sorted(RANDOM_PART.sub(".XXXXXXXX.new", os.path.relpath(name, scratch) if os.path.isabs(name) else name)
                       for name in seen)
        if shown != writer.renamed_over:
            problems.append("renamed over %r, expected %r" % (shown, writer.renamed_over))
        for name in unflushed:
            problems.append("no fsync of %s after %s was renamed over" % (os.path.dirname(name), name))
        return problems
    row.needs_pid_namespace = False
    return row


ROWS = {}
for writer_name, make in (("answer", answer_writer), ("generator", generator_writer)):
    ROWS[writer_name + "-killed-then-rerun"] = killed_then_rerun(make)
    ROWS[writer_name + "-first-name-taken"] = first_name_taken(make)
    ROWS[writer_name + "-every-name-taken"] = every_name_taken(make)
    ROWS[writer_name + "-directory-flushed"] = directory_flushed(make)


def skip_reason(row):
    if shutil.which("strace") is None:
        return "no strace"
    if row.needs_pid_namespace:
        if os.geteuid() != 0:
            return "a pid namespace of its own needs root"
        if shutil.which("unshare") is None:
            return "no unshare"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--jury", required=True, help="mstjury")
    parser.add_argument("--generator", required=True, help="mstgen")
    parser.add_argument("rows", nargs="*", help="rows to run (default: all)")
    options = parser.parse_args()
    unknown = [r for r in options.rows if r not in ROWS]
    if unknown:
        parser.error("unknown rows: %s" % " ".join(unknown))
    tools = Tools(options)
    tally = harness.Tally()
    with tempfile.TemporaryDirectory(prefix="mstcheck-killed-writers-") as scratch:
        for name in options.rows or ROWS:
            reason = skip_reason(ROWS[name])
            if reason:
                tally.skip(name, reason)
                continue
            with tempfile.TemporaryDirectory(dir=scratch) as row_scratch:
                tally.record(name, ROWS[name](tools, row_scratch))
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
