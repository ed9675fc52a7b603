#!/usr/bin/env python3
"""Runs the adapters' table of cases against one adapter program.

  run_adapters.py --adapter NAME (--binary PROGRAM | --single SOURCE [--compiler CXX])
                  [--launch wine --platform windows] [--confined]

NAME is testlib, ejudge (testlib with ejudge's statuses), kattis or cms. With
--single the table runs against SOURCE compiled alone in an empty directory
by CXX (default g++) -O2 -std=c++20 SOURCE, as a judge that compiles the
checker would.

Each row of TABLE below is a test as its judge lays it out: the task input
"in", the contestant output "out" and the reference answer "ans" in the run
directory (the working directory), the judge's other directories beside it
(Kattis's FEEDBACK_DIR, the directory of testlib's result file). A row runs
once per way the judge may call the adapter: testlib without a result file,
with one and with one and -appes; Kattis with the contestant output on
standard input from a file and from a pipe; CMS once. Every run checks the
status, every channel of the convention (standard output, standard error,
the result file, judgemessage.txt) and that the judge's directories hold
nothing new but what the convention writes: the run directory is left as it
was, no report and no copy of the contestant output left behind.

The judge's setup at fault (run_judge_setup_faults, posix only): a standard
stream closed, and a descriptor limit that leaves none for one of the
judge's files; both the judge's failure.

--confined runs every case as an unprivileged user (nobody, when the runner
is root; else the runner's own) under `prlimit --nproc=0`, which forbids any
new process or thread, in a run directory it cannot write. Two control runs
first prove that the user can neither start a process nor write there.

The status is 1 when a run failed, 77 when the lane cannot run (no prlimit or
no unprivileged user for --confined), else 0.
"""
import argparse
import os
import pwd
import re
import resource
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

TIME_LIMIT = 120

EXAMPLE_IN = b"3 3\n1 2 5\n2 3 4\n1 3 7\n"
EXAMPLE_ANS = b"1 2\n"

# A file the row leaves out of the run directory, and one that is there but
# cannot be opened: a named pipe on posix (only regular files are judged),
# on Windows a file that the user running wine may not read.
MISSING = "missing"
UNOPENABLE = "unopenable"

STOP = "the checker stopped without a verdict (status 217): "
JURY_DATA = ("bad jury data: the task input or the reference answer breaks a limit of the checker, or a listed edge "
             "is one the checker cannot judge; mstjury validate names it")
RANGE_STOP = STOP + "ERangeError : Range check error (" + JURY_DATA + "); diagnostic: An unhandled exception occurred at $"
EDGE_ZERO = ("edge number 0 is not one of the task's edges 1 .. 3; a 0 is also read after the last number when a "
             "byte below 33 other than tab, line feed, carriage return and space follows it, such as a NUL or a form "
             "feed")
UNREACHED = ("is not reached: no listed edge touches it, or the listed edges do not join it to point 1")

# name, the files that differ from the example's (in, out, ans), the
# outcome, the message (a prefix when it ends in "..."), and, for the
# contestant output's own rows, that Kattis has no such case (its output
# always comes on standard input).
TABLE = [
    ("accepted", {}, "accepted", "Все гаразд (accepted)"),
    ("accepted-other-order", {"out": b"1\r\n2\r\n"}, "accepted", "Все гаразд (accepted)"),
    ("accepted-lone-point-empty-list", {"in": b"1 0\n", "out": b"", "ans": b""}, "accepted",
     "Все гаразд (accepted)"),
    ("read-error", {"out": b"2 x\n"}, "presentation",
     "помилка зчитування вихідного файлу (a token of the contestant output is not a 32-bit integer)"),
    ("invalid-edge", {"out": b"1 4\n"}, "wrong",
     "неприпустимий номер ребра 4 (edge number 4 is not one of the task's edges 1 .. 3)"),
    ("invalid-edge-zero", {"out": b"0\n"}, "wrong", "неприпустимий номер ребра 0 (" + EDGE_ZERO + ")"),
    ("invalid-edge-one-edge", {"in": b"2 1\n1 2 5\n", "out": b"2\n", "ans": b"1\n"}, "wrong",
     "неприпустимий номер ребра 2 (edge number 2 is not one of the task's edges 1 .. 1)"),
    ("invalid-edge-no-edges", {"in": b"2 0\n", "out": b"1\n", "ans": b"1\n"}, "wrong",
     "неприпустимий номер ребра 1 (edge number 1 is listed, and the task has no edges)"),
    ("invalid-edge-zero-after-a-form-feed", {"out": b"2 1\x0c"}, "wrong",
     "неприпустимий номер ребра 0 (" + EDGE_ZERO + ")"),
    ("count", {"out": b"1\n"}, "wrong",
     "Кількість ребер 1 відмінна від 2 (edges listed: 1, expected: 2, one less than the points)"),
    ("count-empty-output", {"out": b""}, "wrong",
     "Кількість ребер 0 відмінна від 2 (edges listed: 0, expected: 2, one less than the points)"),
    ("cost", {"out": b"1 3\n"}, "wrong",
     "Сума витрат 12 відмінна від очікуваної 9 (the listed edges cost 12, the reference costs 9)"),
    ("point-not-joined",
     {"in": b"4 4\n1 2 1\n1 2 1\n3 4 1\n2 3 1\n", "out": b"1 2 3\n", "ans": b"1 3 4\n"}, "wrong",
     "Пункт 3 недосяжний (point 3 " + UNREACHED + ")"),
    ("point-not-touched",
     {"in": b"4 4\n1 2 1\n1 2 1\n1 3 1\n2 4 1\n", "out": b"1 2 3\n", "ans": b"1 3 4\n"}, "wrong",
     "Пункт 4 недосяжний (point 4 " + UNREACHED + ")"),
    ("point-no-edge-between-groups", {"in": b"3 3\n1 2 1\n1 2 2\n3 3 1\n", "out": b"1 2\n", "ans": b"2 3\n"},
     "wrong", "Пункт 3 недосяжний (point 3 " + UNREACHED + ")"),
    ("millions-of-numbers", {"out": b"1 " * 2000000}, "wrong",
     "Кількість ребер 2000000 відмінна від 2 (edges listed: 2000000, expected: 2, one less than the points)"),
    ("output-missing", {"out": MISSING}, "wrong",
     "Вихідний файл не існує (the contestant output does not exist)", "no kattis"),
    ("output-unopenable", {"out": UNOPENABLE}, "wrong",
     "Неможливо відкрити вихідний файл (the contestant output cannot be opened)", "no kattis"),
    ("input-missing", {"in": MISSING}, "failure", "Вхідний файл не існує (the task input does not exist)"),
    ("answer-missing", {"ans": MISSING}, "failure",
     "Файл відповіді не існує (the reference answer does not exist)"),
    ("input-unopenable", {"in": UNOPENABLE}, "failure",
     "Неможливо відкрити вхідний файл (the task input cannot be opened)"),
    ("answer-unopenable", {"ans": UNOPENABLE}, "failure",
     "Неможливо відкрити файл відповіді (the reference answer cannot be opened)"),
    ("stop-points-above-4096", {"in": b"5000 0\n"}, "failure", RANGE_STOP + "..."),
    ("stop-listed-end-point-above-4096", {"in": b"2 1\n1 5000 3\n", "out": b"1\n", "ans": b"1\n"}, "failure",
     RANGE_STOP + "..."),
    ("stop-points-overflow", {"in": b"-2147483648 0\n", "out": b"", "ans": b""}, "failure",
     STOP + "EIntOverflow : Arithmetic overflow (bad jury data: the task input or the reference answer breaks a "
     "limit of the checker, or a listed edge is one the checker cannot judge; mstjury validate names it); "
     "diagnostic: An unhandled exception occurred at $..."),
    ("stop-reference-malformed", {"ans": b"1 y\n"}, "failure",
     STOP + "EInOutError : Invalid input (a malformed number in the task input or the reference answer); "
     "diagnostic: An unhandled exception occurred at $..."),
]

# The end-to-end table of reference answers that the cost verdict cannot be
# judged against, and of the verdicts beside them: each row's verdict line
# or diagnostic, as the adapters tell it.
REFERENCE_FAULTS = os.path.join(harness.TOP, "tests", "e2e", "cases", "reference-faults")
REFERENCE_MEANING = ("the jury's reference answer is wrong, not the contestant: mend it (mstjury answer writes a "
                     "minimum spanning tree, mstjury validate checks the test) and judge again")
VERDICT_MEANINGS = [
    (r"\d+ - Все гаразд", "accepted", lambda m: ACCEPTED_MESSAGE),
    (r"0 - (Сума витрат (\d+) відмінна від очікуваної (\d+))", "wrong",
     lambda m: "%s (the listed edges cost %s, the reference costs %s)" % m.groups()),
    (r"0 - (Кількість ребер (\d+) відмінна від (\d+))", "wrong",
     lambda m: "%s (edges listed: %s, expected: %s, one less than the points)" % m.groups()),
]
ACCEPTED_MESSAGE = "Все гаразд (accepted)"


def table_row(row):
    """A row of the end-to-end table as a row of the adapters'."""
    files = {name: row[name] for name in ("in", "out", "ans") if name in row}
    name = "reference-faults/" + row["name"]
    if "diag" in row:
        kind = row["diag"].split(" : ")[0]
        meaning = REFERENCE_MEANING if kind == "EReferenceError" else JURY_DATA
        return Row(name, files, "failure",
                   STOP + row["diag"] + " (" + meaning + "); diagnostic: An unhandled exception occurred at $...")
    for pattern, outcome, message in VERDICT_MEANINGS:
        match = re.fullmatch(pattern, row["report"])
        if match:
            return Row(name, files, outcome, message(match))
    raise ValueError("%s: no meaning for the verdict %r" % (name, row["report"]))


# The statuses of each convention, by outcome.
STATUSES = {
    "testlib": {"accepted": 0, "wrong": 1, "presentation": 2, "failure": 3},
    "ejudge": {"accepted": 0, "wrong": 5, "presentation": 4, "failure": 6},
    "kattis": {"accepted": 42, "wrong": 43, "presentation": 43, "failure": 1},
    "cms": {"accepted": 0, "wrong": 0, "presentation": 0, "failure": 1},
}
TESTLIB_WORDS = {"accepted": "ok", "wrong": "wrong answer", "presentation": "wrong output format",
                 "failure": "FAIL"}
XML_OUTCOMES = {"accepted": "accepted", "wrong": "wrong-answer", "presentation": "presentation-error",
                "failure": "fail"}
CMS_SCORES = {"accepted": b"1.0\n", "wrong": b"0.0\n", "presentation": b"0.0\n", "failure": b""}


def matches(text, wanted):
    if wanted.endswith("..."):
        return text.startswith(wanted[:-3])
    return text == wanted


def check_line(what, data, wanted, problems, prefix=""):
    """DATA is one line, PREFIX and then the message WANTED, ended by LF."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        problems.append("%s is not UTF-8: %r" % (what, data[:200]))
        return
    if not text.endswith("\n") or "\n" in text[:-1] or not text.startswith(prefix) or \
            not matches(text[len(prefix):-1], wanted):
        problems.append("%s: %r, expected %r" % (what, text[:400], prefix + wanted + "\n"))


def xml_escape(text):
    """As testlib's result file has it."""
    text = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")
    return "".join("." if ord(c) < 32 else c for c in text)


class Lane:
    """How a run is started: the launch command (wine) and, confined, the
    user and the process limit."""

    def __init__(self, launch, binary, platform, confined_user):
        self.launch = launch
        self.binary = binary
        self.platform = platform
        self.user = confined_user

    def command(self, args):
        command = self.launch + [self.binary] + args
        if self.user is None:
            return command
        confined = ["prlimit", "--nproc=0", "--"] + command
        if os.geteuid() == 0:
            return ["runuser", "-u", self.user, "--"] + confined
        return confined

    def run(self, args, cwd, stdin):
        return subprocess.run(self.command(args), cwd=cwd, stdin=stdin, capture_output=True, timeout=TIME_LIMIT)


def lay_out(files, run_dir, platform, confined):
    """The judge's files of a row, each in, out and ans."""
    for name in ("in", "out", "ans"):
        content = files.get(name, {"in": EXAMPLE_IN, "out": b"2 1\n", "ans": EXAMPLE_ANS}[name])
        path = os.path.join(run_dir, name)
        if content == MISSING:
            continue
        if content == UNOPENABLE and platform == "posix":
            os.mkfifo(path)
            continue
        with open(path, "wb") as f:
            f.write(b"" if content == UNOPENABLE else content)
        # Wine's user is not root, nor is a confined one.
        os.chmod(path, 0 if content == UNOPENABLE else 0o444 if confined else 0o644)


def example_beside_judge(scratch, lane):
    """The example laid out in SCRATCH/run, with the judge's directories
    "judge" and "feedback" beside it, all given to the lane's user: the run
    directory."""
    os.chmod(scratch, 0o755)
    run_dir = os.path.join(scratch, "run")
    for folder in ("run", "judge", "feedback"):
        os.mkdir(os.path.join(scratch, folder))
        give_to(lane.user, os.path.join(scratch, folder))
    lay_out({}, run_dir, lane.platform, False)
    return run_dir


def give_to(user, path):
    if user is not None and os.geteuid() == 0:
        entry = pwd.getpwnam(user)
        os.chown(path, entry.pw_uid, entry.pw_gid)


# The facts that the Kattis adapter adds for the jury below the message in
# judgemessage.txt, by row (adapters/facts.h). Every other row gets none,
# and no other channel ever does: those are one line, the message alone.
JURY_FACTS = {
    "cost": ["exchange: unused edge 2 (2-3, cost 4) replaces listed edge 3 (1-3, cost 7): saves 3"],
    "point-not-joined": ["groups: 2, the group of point 1 holds 2 of 4 points; cheapest edge between two groups: "
                         "edge 4 (2-3, cost 1)"],
    "point-not-touched": ["groups: 2, the group of point 1 holds 3 of 4 points; cheapest edge between two groups: "
                          "edge 4 (2-4, cost 1)"],
    "point-no-edge-between-groups": ["groups: 2, the group of point 1 holds 2 of 3 points; no edge of the task "
                                     "joins two groups"],
    "reference-faults/control-heavier-tree": [
        "exchange: unused edge 2 (2-3, cost 4) replaces listed edge 3 (1-3, cost 7): saves 3"],
    "reference-faults/control-lighter-not-joined": [
        "groups: 2, the group of point 1 holds 2 of 3 points; cheapest edge between two groups: edge 2 (2-3, cost 5)"],
    "reference-faults/control-lighter-not-joined-heavier-reference": [
        "groups: 2, the group of point 1 holds 2 of 4 points; cheapest edge between two groups: "
        "edge 4 (2-3, cost 50)"],
}


class Row:
    def __init__(self, name, files, outcome, message, *notes):
        self.name, self.files, self.outcome, self.message = name, files, outcome, message
        self.kattis = "no kattis" not in notes
        self.jury_facts = JURY_FACTS.get(name, [])


def ways(adapter, row):
    """The ways of calling the adapter for ROW: (label, arguments, stdin)."""
    if adapter in ("testlib", "ejudge"):
        return [("", ["in", "out", "ans"], None),
                (" with a result file", ["in", "out", "ans", "../judge/result.txt"], None),
                (" with -appes", ["in", "out", "ans", "../judge/result.xml", "-appes"], None)]
    if adapter == "kattis":
        if not row.kattis:
            return []
        return [(" output from a file", ["in", "ans", "../feedback/", "case_sensitive"], "file"),
                (" output on a pipe", ["in", "ans", "../feedback"], "pipe")]
    return [("", ["in", "ans", "out"], None)]


def check_run(adapter, row, args, done, judge_before, judge_after, feedback_after, problems):
    statuses = STATUSES[adapter]
    status = statuses[row.outcome]
    if done.returncode != status:
        problems.append("status %d, expected %d" % (done.returncode, status))
    if adapter in ("testlib", "ejudge"):
        if done.stdout:
            problems.append("standard output: %r" % done.stdout[:200])
        check_line("standard error", done.stderr, row.message, problems, TESTLIB_WORDS[row.outcome] + " ")
        results = {name for name in judge_after if name not in judge_before}
        if len(args) == 3 and results:
            problems.append("a result file without one asked for: %s" % sorted(results))
        if len(args) >= 4:
            name = os.path.basename(args[3])
            if results != {name}:
                problems.append("the judge's directory holds %s, expected %s" % (sorted(results), name))
            else:
                data = judge_after[name]
                if len(args) == 5:
                    head = '<?xml version="1.0" encoding="utf-8"?><result outcome = "%s">' % XML_OUTCOMES[row.outcome]
                    text = data.decode("utf-8", "replace")
                    if not text.startswith(head) or not text.endswith("</result>\n") or not matches(
                            text[len(head):-len("</result>\n")], xml_escape(row.message)):
                        problems.append("result file %r" % text[:400])
                elif not matches(data.decode("utf-8", "replace"), row.message):
                    problems.append("result file %r, expected %r" % (data[:400], row.message))
    elif adapter == "kattis":
        if done.stdout:
            problems.append("standard output: %r" % done.stdout[:200])
        # The message once: a judge shows the jury standard error too.
        if done.stderr:
            problems.append("standard error: %r" % done.stderr[:200])
        if set(feedback_after) != {"judgemessage.txt"}:
            problems.append("FEEDBACK_DIR holds %s, expected judgemessage.txt alone" % sorted(feedback_after))
        else:
            message = feedback_after["judgemessage.txt"]
            facts = "".join(line + "\n" for line in row.jury_facts).encode("utf-8")
            if facts and message.endswith(facts):
                message = message[:-len(facts)]
            elif facts:
                problems.append("judgemessage.txt %r lacks the facts %r" % (message[:400], facts))
            check_line("judgemessage.txt", message, row.message, problems)
    else:
        if done.stdout != CMS_SCORES[row.outcome]:
            problems.append("standard output %r, expected %r" % (done.stdout[:200], CMS_SCORES[row.outcome]))
        check_line("standard error", done.stderr, row.message, problems)


def contents(folder):
    found = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if stat.S_ISREG(os.lstat(path).st_mode):
            with open(path, "rb") as f:
                found[name] = f.read()
        else:
            found[name] = None
    return found


def run_row(lane, adapter, row, label, args, stdin_kind, confined):
    problems = []
    with tempfile.TemporaryDirectory(prefix="mstcheck-adapter-") as scratch:
        os.chmod(scratch, 0o755)
        run_dir, judge_dir, feedback = (os.path.join(scratch, d) for d in ("run", "judge", "feedback"))
        for folder in (run_dir, judge_dir, feedback):
            os.mkdir(folder)
        lay_out(row.files, run_dir, lane.platform, confined)
        for folder in (judge_dir, feedback):
            give_to(lane.user, folder)
            os.chmod(folder, 0o777 if lane.platform == "windows" else 0o755)
        if confined:
            os.chmod(run_dir, 0o555)
        before = harness.snapshot(run_dir)
        judge_before = contents(judge_dir)
        out = row.files.get("out", b"2 1\n")
        try:
            if stdin_kind == "file":
                with open(os.path.join(run_dir, "out"), "rb") as f:
                    done = lane.run(args, run_dir, f)
            elif stdin_kind == "pipe":
                done = subprocess.run(lane.command(args), cwd=run_dir, input=out, capture_output=True,
                                      timeout=TIME_LIMIT)
            else:
                done = lane.run(args, run_dir, subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            return ["no end within %d seconds" % TIME_LIMIT]
        finally:
            os.chmod(run_dir, 0o755)
        after = harness.snapshot(run_dir)
        harness.check_untouched(before, after, problems, keep=())
        check_run(adapter, row, args, done, judge_before, contents(judge_dir), contents(feedback), problems)
    return problems


def run_usage(lane, adapter):
    """No arguments: a judge failure that says how to call the adapter."""
    problems = []
    with tempfile.TemporaryDirectory(prefix="mstcheck-adapter-") as scratch:
        os.chmod(scratch, 0o755)
        before = harness.snapshot(scratch)
        done = lane.run([], scratch, subprocess.DEVNULL)
        harness.check_untouched(before, harness.snapshot(scratch), problems, keep=())
    if done.returncode != STATUSES[adapter]["failure"]:
        problems.append("status %d, expected %d" % (done.returncode, STATUSES[adapter]["failure"]))
    prefix = "FAIL " if adapter in ("testlib", "ejudge") else ""
    usage = {"kattis": "usage: mstcheck-kattis ...", "cms": "usage: mstcheck-cms ..."}.get(
        adapter, "usage: mstcheck-testlib ...")
    check_line("standard error", done.stderr, usage, problems, prefix)
    if done.stdout:
        problems.append("standard output: %r" % done.stdout[:200])
    return problems


def run_judge_channel_faults(lane, adapter):
    """Rows of the adapters' own failures, outside the checker's table: a
    name too long for the pass (named by the 255 bytes that the command line
    gives), and a judge's file that cannot be written (testlib's result file,
    Kattis's FEEDBACK_DIR), which must not pass for the verdict."""
    cases = []
    # The pass cuts a name at 255 bytes, so 255 is already one too long; the
    # command line gives 255 bytes of a longer one.
    roles = ("in", "ans") if adapter == "kattis" else ("in", "ans", "out")
    for role in roles:
        for size in (255, 260):
            args = {"kattis": ["in", "ans", "../feedback"], "cms": ["in", "ans", "out"]}.get(adapter,
                                                                                          ["in", "out", "ans"])
            args[args.index(role)] = role[0] * size
            cases.append(("name-of-%d-bytes-as-%s" % (size, role), args, "pipe",
                          "a file name is longer than 254 bytes: " + role[0] * min(size, 255)))
    if adapter in ("testlib", "ejudge"):
        cases.append(("result-file-name-of-255-bytes", ["in", "out", "ans", "r" * 255], "pipe",
                      "the result file's name is too long: " + "r" * 255))
    if adapter in ("testlib", "ejudge"):
        cases.append(("result-file-not-writable", ["in", "out", "ans", "../nowhere/result.xml", "-appes"], "pipe",
                      "the result file ../nowhere/result.xml cannot be written; the judgement was: ok Все гаразд "
                      "(accepted)"))
    if adapter == "kattis":
        unwritable = "the feedback file ../nowhere/judgemessage.txt cannot be written; the judgement was: "
        for kind in ("pipe", "file"):
            cases.append(("feedback-dir-missing output " + ("on a pipe" if kind == "pipe" else "from a file"),
                          ["in", "ans", "../nowhere"], kind, unwritable + "Все гаразд (accepted)"))
    for name, args, stdin_kind, message in cases:
        problems = []
        with tempfile.TemporaryDirectory(prefix="mstcheck-adapter-") as scratch:
            os.chmod(scratch, 0o755)
            run_dir = os.path.join(scratch, "run")
            os.mkdir(run_dir)
            os.mkdir(os.path.join(scratch, "feedback"))
            give_to(lane.user, os.path.join(scratch, "feedback"))
            lay_out({}, run_dir, lane.platform, False)
            before = harness.snapshot(scratch)
            if stdin_kind == "file":
                with open(os.path.join(run_dir, "out"), "rb") as f:
                    done = lane.run(args, run_dir, f)
            else:
                done = subprocess.run(lane.command(args), cwd=run_dir, input=b"2 1\n", capture_output=True,
                                      timeout=TIME_LIMIT)
            harness.check_untouched(before, harness.snapshot(scratch), problems, keep=())
        if done.returncode != STATUSES[adapter]["failure"]:
            problems.append("status %d, expected %d" % (done.returncode, STATUSES[adapter]["failure"]))
        check_line("standard error", done.stderr, message, problems,
                   "FAIL " if adapter in ("testlib", "ejudge") else "")
        if done.stdout:
            problems.append("standard output: %r" % done.stdout[:200])
        yield name, problems


def run_best_fit_neighbour(lane, adapter):
    """A reference answer named "ł" (empty: a judge failure against the
    right output) beside "l" (the example's): a code page without "ł" best
    fits the name to "l", which would accept. The answer must be judged by
    its own name."""
    problems = []
    with tempfile.TemporaryDirectory(prefix="mstcheck-adapter-") as scratch:
        os.chmod(scratch, 0o755)
        run_dir = example_beside_judge(scratch, lane)
        os.rename(os.path.join(run_dir, "ans"), os.path.join(run_dir, "l"))
        with open(os.path.join(run_dir, "ł"), "wb"):
            pass
        args = {"kattis": ["in", "ł", "../feedback"], "cms": ["in", "ł", "out"]}.get(adapter, ["in", "out", "ł"])
        before = harness.snapshot(scratch)
        done = subprocess.run(lane.command(args), cwd=run_dir, input=b"2 1\n", capture_output=True,
                              timeout=TIME_LIMIT)
        harness.check_untouched(before, harness.snapshot(scratch), problems,
                                keep=("feedback/judgemessage.txt",))
    if done.returncode != STATUSES[adapter]["failure"]:
        problems.append("status %d, expected %d (%r)" % (done.returncode, STATUSES[adapter]["failure"],
                                                         done.stderr[:200]))
    return problems


ACCEPTED = "Все гаразд (accepted)"


def run_judged_file_rows(lane, adapter):
    """The judge's own ways with its files: the answer itself (or the
    input) given as the contestant output, by its path or by a link, as a
    judge that checks its own answer does; testlib's result file and fifth
    argument as testlib takes them; CMS's score line refused; a Kattis pipe
    whose writer pauses where the end-of-data test looks ahead."""
    posix = lane.platform == "posix"
    rows = []  # name, arguments, standard input, outcome, message, extra check
    links = ["ans"] + (["ans-hard-link", "ans-symbolic-link"] if posix else [])
    for output in links:
        if adapter == "kattis":
            rows.append(("output-is-the-answer " + output, ["in", "ans", "../feedback"], output, "accepted", ACCEPTED,
                         None))
        elif adapter == "cms":
            rows.append(("output-is-the-answer " + output, ["in", "ans", output], None, "accepted", ACCEPTED, None))
        else:
            rows.append(("output-is-the-answer " + output, ["in", output, "ans"], None, "accepted", ACCEPTED, None))
    wrong_five = "неприпустимий номер ребра 5 (edge number 5 is not one of the task's edges 1 .. 3)"
    rows.append(("output-is-the-input",
                 {"kattis": ["in", "ans", "../feedback"], "cms": ["in", "ans", "in"]}.get(adapter, ["in", "in", "ans"]),
                 "in" if adapter == "kattis" else None, "wrong", wrong_five, None))
    if adapter in ("testlib", "ejudge"):
        for mode in ("-appesx", "-appe", "-Appes", "appes", ""):
            rows.append(("fifth-argument '%s'" % mode, ["in", "out", "ans", "../judge/result.xml", mode], None,
                         "failure", "the fifth argument is not -appes: %s; usage: mstcheck-testlib ..." % mode, None))
        # On Windows bytes 1 to 32 separate arguments.
        odd, quoted = ("-\x01\u00e9", "-\\x01\\xC3\\xA9") if posix else ("-\x7f", "-\\x7F")
        rows.append(("fifth-argument-escaped", ["in", "out", "ans", "../judge/result.xml", odd], None, "failure",
                     "the fifth argument is not -appes: %s; usage: mstcheck-testlib ..." % quoted, None))
        rows.append(("six-arguments", ["in", "out", "ans", "../judge/result.xml", "-appes", "x"], None, "failure",
                     "more than five arguments; usage: mstcheck-testlib ...", None))
        rows.append(("testset-and-group-anywhere", ["--testset", "t", "in", "--group", "", "out", "ans", "--group", "g"],
                     None, "accepted", ACCEPTED, None))
        for option in ("--testset", "--group"):
            rows.append((option + "-without-its-value", ["in", "out", "ans", option], None, "failure",
                         option + " without its value; usage: mstcheck-testlib ...", None))
        rows.append(("testset-empty", ["--testset", "", "in", "out", "ans"], None, "failure",
                     "--testset without its value; usage: mstcheck-testlib ...", None))
        rows.append(("fifth-argument -APPES", ["in", "out", "ans", "../judge/result.xml", "-APPES"], None,
                     "accepted", ACCEPTED, None))
        for judged in ["in", "out", "ans"] + (["out-hard-link"] if posix else []):
            rows.append(("result-file-is-a-judged-file " + judged, ["in", "out", "ans", judged, "-appes"], None,
                         "failure", "the result file %s is one of the judged files; it is left as it is" % judged,
                         None))
        if posix:
            rows.append(("result-file-is-/dev/null", ["in", "out", "ans", "/dev/null"], None, "accepted", ACCEPTED,
                         None))

            def message_on_standard_output(done, problems):
                if done.stdout != ACCEPTED.encode():
                    problems.append("standard output %r, expected the message" % done.stdout[:200])
            # Written to the handle the adapter has, never opened anew: a
            # confined user could not open the runner's pipe, nor may a
            # checker under DMOJ.
            for name in ("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"):
                rows.append(("result-file-is-" + name, ["in", "out", "ans", name], None, "accepted", ACCEPTED,
                             message_on_standard_output))
    # Names of 254 bytes, the longest the pass takes whole.
    i254, o254, a254, r254 = ("i" * 254, "o" * 254, "a" * 254, "r" * 254)
    if posix:
        long_args = {"kattis": [i254, a254, "../feedback"], "cms": [i254, a254, o254]}.get(
            adapter, [i254, o254, a254, r254])

        def result_in_long_file(done, problems):
            if adapter in ("testlib", "ejudge") and done.result != ACCEPTED.encode():
                problems.append("result file %r, expected the message" % done.result)
        rows.append(("names-of-254-bytes", long_args, o254 if adapter == "kattis" else None, "accepted", ACCEPTED,
                     result_in_long_file))
    if posix and lane.address_space_limits:
        rows.append(("stop-out-of-memory", ["in", "ans", "../feedback"] if adapter == "kattis" else
                     ["in", "ans", "out"] if adapter == "cms" else ["in", "out", "ans"], "table-too-large", "failure",
                     STOP + "EOutOfMemory : Out of memory (the edge table does not fit in the memory the judge "
                     "gives); diagnostic: An unhandled exception occurred at $...", None))
    if adapter == "cms" and posix:
        rows.append(("score-line-refused", ["in", "ans", "out"], "/dev/full", "failure", ACCEPTED, None))
    if adapter == "kattis":
        rows.append(("pipe-pausing-after-a-blank", ["in", "ans", "../feedback"], "pausing", "accepted", ACCEPTED,
                     None))
    for name, args, stdin_kind, outcome, message, extra in rows:
        problems = []
        with tempfile.TemporaryDirectory(prefix="mstcheck-adapter-") as scratch:
            run_dir = example_beside_judge(scratch, lane)
            if posix:
                for short, long in (("in", i254), ("out", o254), ("ans", a254)):
                    shutil.copy(os.path.join(run_dir, short), os.path.join(run_dir, long))
                os.link(os.path.join(run_dir, "ans"), os.path.join(run_dir, "ans-hard-link"))
                os.symlink("ans", os.path.join(run_dir, "ans-symbolic-link"))
                os.link(os.path.join(run_dir, "out"), os.path.join(run_dir, "out-hard-link"))
            before = harness.snapshot(run_dir)
            stdout = subprocess.PIPE
            if stdin_kind == "pausing":
                with subprocess.Popen(lane.command(args), cwd=run_dir, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE) as process:
                    process.stdin.write(b"2 ")
                    process.stdin.flush()
                    time.sleep(0.3)
                    process.stdin.write(b"1\n")
                    process.stdin.close()
                    out, err = process.stdout.read(), process.stderr.read()
                done = subprocess.CompletedProcess(args, process.wait(), out, err)
            elif stdin_kind == "table-too-large":
                # Every edge line announced, under a limit far below the table,
                # and more points than the streaming pass can judge: the table
                # pass reads the task, and takes the table.
                with open(os.path.join(run_dir, "in"), "wb") as f:
                    f.write(b"5000 8386560\n")
                before = harness.snapshot(run_dir)

                def small_address_space():
                    resource.setrlimit(resource.RLIMIT_AS, (40 << 20, 40 << 20))
                with open(os.path.join(run_dir, "out"), "rb") as stdin:
                    done = subprocess.run(lane.command(args), cwd=run_dir, stdin=stdin, capture_output=True,
                                          preexec_fn=small_address_space, timeout=TIME_LIMIT)
            else:
                source = os.path.join(run_dir, stdin_kind) if stdin_kind not in (None, "/dev/full") else os.devnull
                if stdin_kind == "/dev/full":
                    stdout = open("/dev/full", "wb")
                with open(source, "rb") as stdin:
                    done = subprocess.run(lane.command(args), cwd=run_dir, stdin=stdin, stdout=stdout,
                                          stderr=subprocess.PIPE, timeout=TIME_LIMIT)
                if stdout is not subprocess.PIPE:
                    stdout.close()
                    done.stdout = b""
            result = os.path.join(run_dir, r254)
            done.result = open(result, "rb").read() if os.path.exists(result) else None
            harness.check_untouched(before, harness.snapshot(run_dir), problems, keep=(r254,))
            written = os.listdir(os.path.join(scratch, "judge"))
            if outcome == "failure" and written:
                problems.append("a judge failure wrote %s" % written)
        if done.returncode != STATUSES[adapter][outcome]:
            problems.append("status %d, expected %d" % (done.returncode, STATUSES[adapter][outcome]))
        if adapter in ("testlib", "ejudge"):
            check_line("standard error", done.stderr, message, problems, TESTLIB_WORDS[outcome] + " ")
        elif adapter == "cms":
            check_line("standard error", done.stderr, message, problems)
        elif done.stderr:
            problems.append("standard error: %r" % done.stderr[:200])
        if extra is not None:
            extra(done, problems)
        yield name, problems


def controls(lane):
    """The confinement holds: no new process, no file in the run directory."""
    problems = []
    with tempfile.TemporaryDirectory(prefix="mstcheck-adapter-") as scratch:
        os.chmod(scratch, 0o555)
        saved = lane.launch, lane.binary
        lane.launch, lane.binary = [], "/bin/sh"
        try:
            started = lane.run(["-c", "/bin/true && /bin/true"], scratch, subprocess.DEVNULL)
            wrote = lane.run(["-c", ": > written"], scratch, subprocess.DEVNULL)
        finally:
            lane.launch, lane.binary = saved
            os.chmod(scratch, 0o755)
        if started.returncode == 0:
            problems.append("the confined user started a process: the limit does not hold")
        if wrote.returncode == 0 or os.path.exists(os.path.join(scratch, "written")):
            problems.append("the confined user wrote into the run directory")
    return problems


def compile_alone(source, compiler, scratch):
    """SOURCE compiled alone in an empty directory; the program's path."""
    folder = os.path.join(scratch, "compiled")
    os.mkdir(folder)
    shutil.copy(source, folder)
    command = shlex.split(compiler) + ["-O2", "-std=c++20", os.path.basename(source)]
    done = subprocess.run(command, cwd=folder, capture_output=True, text=True)
    if done.returncode != 0:
        print("FAIL compiling alone: %s\n%s" % (" ".join(command), done.stderr[-4000:]))
        return None
    for name in ("a.out", "a.exe"):
        if os.path.exists(os.path.join(folder, name)):
            os.chmod(folder, 0o755)
            os.chmod(scratch, 0o755)
            return os.path.join(folder, name)
    print("FAIL compiling alone: no a.out or a.exe")
    return None


# Run directories that wine cannot enter, one for each way it falls back:
# it starts the adapter in C:\\ when it cannot open the directory, in the
# Windows directory when it can make no Windows name of it, and there every
# relative name of the judge's would be another file. The adapter stops as
# the plain checker does, before it takes a name or answers: status 217,
# the checker's diagnostic on standard output, nothing written anywhere.
WINE_FALLBACK_ROWS = [
    ("wine-fallback-unreadable-run-dir", "access"),
    ("wine-fallback-run-dir-of-259-units", "length"),
]
FALLBACK_STATUS = 217
FALLBACK_DIAGNOSTIC = ("EInOutError : Wrong working directory: wine started the checker in its fallback directory, "
                       "not in the run directory, which it could not enter")
# A Windows name (Z: and the host path) one unit longer than wine enters.
UNENTERABLE_UNITS = 259


def fallback_run_dir(scratch, reason):
    if reason == "access":
        return os.path.join(scratch, "run")
    # Z:, the scratch folder and a backslash before the name.
    units = len(("Z:" + os.path.realpath(scratch) + "/").encode("utf-16-le")) // 2
    return os.path.join(scratch, "a" * (UNENTERABLE_UNITS - units))


def run_in_wine_fallback(lane, reason, args, stdin_kind):
    problems = []
    with tempfile.TemporaryDirectory(prefix="mstcheck-adapter-") as scratch:
        os.chmod(scratch, 0o755)
        run_dir = fallback_run_dir(scratch, reason)
        os.mkdir(run_dir)
        for folder in ("judge", "feedback"):
            os.mkdir(os.path.join(scratch, folder))
            os.chmod(os.path.join(scratch, folder), 0o777)
        lay_out({}, run_dir, lane.platform, False)
        before = harness.snapshot(scratch)
        mode = stat.S_IMODE(os.stat(run_dir).st_mode)
        if reason == "access":
            # The search right kept: wine opens the directory, which only
            # the read right allows.
            os.chmod(run_dir, mode & ~stat.S_IRUSR)
        try:
            if stdin_kind == "pipe":
                done = subprocess.run(lane.command(args), cwd=run_dir, input=b"2 1\n", capture_output=True,
                                      timeout=TIME_LIMIT)
            else:
                with open(os.path.join(run_dir, "out") if stdin_kind == "file" else os.devnull, "rb") as stdin:
                    done = lane.run(args, run_dir, stdin)
        except subprocess.TimeoutExpired:
            return ["no end within %d seconds" % TIME_LIMIT]
        finally:
            os.chmod(run_dir, mode)
        harness.check_untouched(before, harness.snapshot(scratch), problems, keep=())
    if done.returncode != FALLBACK_STATUS:
        problems.append("status %d, expected %d" % (done.returncode, FALLBACK_STATUS))
    stderr = harness.WINE_FALLBACK_LINE.sub(b"", done.stderr)
    if stderr:
        problems.append("standard error: %r" % stderr[:200])
    harness.check_diagnostic(done.stdout, {"diag": FALLBACK_DIAGNOSTIC, "lines": "5"}, problems)
    return problems


def run_wine_fallback_rows(lane, adapter):
    """Every way of calling the adapter, in each run directory of
    WINE_FALLBACK_ROWS."""
    row = Row("wine-fallback", {}, "accepted", ACCEPTED)
    for name, reason in WINE_FALLBACK_ROWS:
        for label, args, stdin_kind in ways(adapter, row):
            yield name + label, run_in_wine_fallback(lane, reason, args, stdin_kind)


def confined_user():
    if os.geteuid() != 0:
        return pwd.getpwuid(os.geteuid()).pw_name
    try:
        pwd.getpwnam("nobody")
    except KeyError:
        return None
    return "nobody"


# The judge's own setup at fault: a standard stream it did not open, and a
# descriptor limit that leaves the pass no descriptor for one of its files.
# Each is the judge's failure in the adapter's convention, never a verdict.
# With a stream closed, the first file opened would take its descriptor
# (Kattis would judge the task input as the contestant output): the adapter
# says so before it opens anything, on standard error while that is open,
# and writes no result file and no judgemessage.txt. A shortage stops the
# pass, and the message says what the stop means; the judge's file that
# the message would go to cannot be opened either, and says so.
CLOSED_STREAMS = [  # the descriptors closed, and how the message names them
    ((0,), "standard input is closed: the judge started the checker without it"),
    ((1,), "standard output is closed: the judge started the checker without it"),
    ((2,), "standard error is closed: the judge started the checker without it"),
    ((0, 1), "standard input and standard output are closed: the judge started the checker without them"),
]
SETUP_FAULT = ", a fault of the judge's setup; nothing was judged"
SHORTAGE_STOP = (STOP + "EInOutError : Too many open files (the judge ran out of file descriptors or memory: the "
                 "judge's failure, not the submission's; judge it again); diagnostic: An unhandled exception "
                 "occurred at $...")
# The pass opens the task input, the contestant output (unless it comes on
# standard input) and the reference answer in that order, each taking the
# lowest free descriptor after the standard three: a limit of 3 + K leaves
# none for the file of that order K.
OPENED_IN_ORDER = ("in", "out", "ans")


def starts_under(lane, prefix):
    """Whether the program, called with no arguments under PREFIX, gets as
    far as its usage message."""
    with tempfile.TemporaryDirectory(prefix="mstcheck-adapter-") as scratch:
        os.chmod(scratch, 0o755)
        done = Lane(prefix + lane.launch, lane.binary, lane.platform, lane.user).run([], scratch, subprocess.DEVNULL)
    return b"usage: " in done.stderr


def run_judge_setup_faults(lane, adapter, tally):
    testlib = adapter in ("testlib", "ejudge")
    arguments = {"kattis": ["in", "ans", "../feedback"], "cms": ["in", "ans", "out"]}.get(adapter, ["in", "out", "ans"])
    rows = []  # name, the command's prefix, descriptors closed, arguments, the message
    for closed, names in CLOSED_STREAMS:
        # testlib with a result file, which a stream closed must leave unwritten.
        rows.append(("closed-" + "-and-".join(("stdin", "stdout", "stderr")[fd] for fd in closed),
                     ["sh", "-c", 'exec "$@" ' + " ".join("%d>&-" % fd for fd in closed), "sh"], closed,
                     arguments + (["../judge/result.txt"] if testlib else []),
                     None if 2 in closed else ("FAIL " if testlib else "") + names + SETUP_FAULT))
    opened = [role for role in OPENED_IN_ORDER if adapter != "kattis" or role != "out"]
    for order, role in enumerate(opened):
        limit = ["prlimit", "--nofile=%d" % (3 + order), "--"]
        if adapter == "kattis":
            rows.append(("descriptors-short-at-" + role, limit, (), arguments,
                         "the feedback file ../feedback/judgemessage.txt cannot be written; the judgement was: "
                         + SHORTAGE_STOP))
        else:
            rows.append(("descriptors-short-at-" + role, limit, (), arguments, ("FAIL " if testlib else "")
                         + SHORTAGE_STOP))
        if testlib:
            rows.append(("descriptors-short-at-%s with a result file" % role, limit, (),
                         arguments + ["../judge/result.txt"],
                         "FAIL the result file ../judge/result.txt cannot be written; the judgement was: FAIL "
                         + SHORTAGE_STOP))
    for name, prefix, closed, args, message in rows:
        if lane.platform != "posix":
            # Wine puts files of its own on the host's closed descriptors
            # before the program starts, and needs more than any such limit.
            tally.skip(name, "wine gives no program closed standard handles or a descriptor limit of its own")
            continue
        if prefix[0] == "prlimit" and not starts_under(lane, prefix):
            tally.skip(name, "the program does not start under %s: its loader needs the descriptor (a dynamically "
                       "linked single source)" % " ".join(prefix[:2]))
            continue
        problems = []
        with tempfile.TemporaryDirectory(prefix="mstcheck-adapter-") as scratch:
            run_dir = example_beside_judge(scratch, lane)
            before = harness.snapshot(scratch)
            setup = Lane(prefix + lane.launch, lane.binary, lane.platform, lane.user)
            with open(os.path.join(run_dir, "out") if adapter == "kattis" else os.devnull, "rb") as stdin:
                done = setup.run(args, run_dir, stdin)
            harness.check_untouched(before, harness.snapshot(scratch), problems, keep=())
        if done.returncode != STATUSES[adapter]["failure"]:
            problems.append("status %d, expected %d" % (done.returncode, STATUSES[adapter]["failure"]))
        if done.stdout:
            problems.append("standard output: %r" % done.stdout[:200])
        if message is not None:
            check_line("standard error", done.stderr, message, problems)
        tally.record(name, problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--adapter", required=True, choices=sorted(STATUSES))
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--binary", help="the adapter program")
    what.add_argument("--single", help="the adapter's single source file, compiled here")
    parser.add_argument("--compiler", default="g++", help="the compiler for --single, with its own options")
    parser.add_argument("--launch", default="", help="command that runs the program, e.g. wine")
    parser.add_argument("--platform", default="posix", choices=["posix", "windows"])
    parser.add_argument("--no-address-space-limit", action="store_true",
                        help="skip the rows under an address-space limit (a sanitized build)")
    parser.add_argument("--confined", action="store_true",
                        help="as an unprivileged user under prlimit --nproc=0, in a run directory it cannot write")
    options = parser.parse_args()
    user = None
    if options.confined:
        user = confined_user()
        missing = [tool for tool in ("prlimit", "runuser" if os.geteuid() == 0 else "prlimit")
                   if shutil.which(tool) is None]
        if missing or user is None:
            print("skip: confined runs need prlimit, and as root runuser and the user nobody")
            return harness.SKIP_STATUS
    with tempfile.TemporaryDirectory(prefix="mstcheck-adapter-program-") as scratch:
        os.chmod(scratch, 0o755)
        if options.single:
            binary = compile_alone(options.single, options.compiler, scratch)
            if binary is None:
                return 1
        else:
            # A confined user may not reach the build directory.
            binary = os.path.join(scratch, os.path.basename(options.binary))
            shutil.copy(options.binary, binary)
            os.chmod(binary, 0o755)
        lane = Lane(shlex.split(options.launch), binary, options.platform, user)
        lane.address_space_limits = not options.no_address_space_limit
        tally = harness.Tally()
        if options.confined:
            tally.record("confinement controls", controls(lane))
        tally.record("usage", run_usage(lane, options.adapter))
        for name, problems in run_judge_channel_faults(lane, options.adapter):
            tally.record(name, problems)
        for name, problems in run_judged_file_rows(lane, options.adapter):
            tally.record(name, problems)
        tally.record("answer-named-beside-its-best-fit-neighbour", run_best_fit_neighbour(lane, options.adapter))
        run_judge_setup_faults(lane, options.adapter, tally)
        rows = [Row(*entry) for entry in TABLE] + [table_row(row) for row in harness.table_rows(REFERENCE_FAULTS)]
        for row in rows:
            for label, args, stdin_kind in ways(options.adapter, row):
                tally.record(row.name + label, run_row(lane, options.adapter, row, label, args, stdin_kind,
                                                       options.confined))
        if options.platform == "windows":
            for name, problems in run_wine_fallback_rows(lane, options.adapter):
                tally.record(name, problems)
        return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
