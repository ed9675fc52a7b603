#!/usr/bin/env python3
"""The testlib adapter beside testlib itself.

  run.py --build BUILD --work WORK

For each outcome of the example task (and of the minimum tree against a
broken reference, a judge failure) the adapter BUILD/mstcheck-testlib
judges, and then a checker built on testlib.h (quit_checker.cpp, compiled
into WORK) ends with testlib's own quitf on the same outcome and the
adapter's message, as read from the adapter's standard error line, which
must start as the row says. The two
are run the three ways a judge calls a checker (no result file, a result
file, a result file and -appes) and compared: exit status, standard output,
standard error, the result file. An XML result is compared as XML: the same
outcome and the same message; its encoding declaration differs by design
(testlib declares windows-1251 whatever bytes it writes; the adapter's
message is UTF-8 and says so), and any other byte that differs is printed
as a note under its row. Then testlib's handling of its own command line is
held against the adapter's: a fifth argument other than -appes, too few or
too many arguments, testlib's options --testset and --group, a result
file that is a device (/dev/stdout, /dev/null), a symbolic link, an older
result, or in a missing directory; and BUILD/mstcheck-ejudge against the same
checker built with -DEJUDGE, called with three arguments as ejudge does.

One line per row of the table; status 0 when every row passed, 1 when one
failed, 77 when there is no C++ compiler.
"""
import difflib
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import harness  # noqa: E402
import sources  # noqa: E402
TIME_LIMIT = 60

EXAMPLE_IN = b"3 3\n1 2 5\n2 3 4\n1 3 7\n"
EXAMPLE_ANS = b"1 2\n"

STOP = "the checker stopped without a verdict (status 217): "
WRONG_REFERENCE = " (the jury's reference answer is wrong, not the contestant: mend it"

# name, contestant output, reference answer, testlib's outcome, how the
# adapter's message starts. The invalid edge's message and the wrong
# reference's hold an apostrophe, which XML may or may not escape.
OUTCOMES = [
    ("accepted", b"2 1\n", EXAMPLE_ANS, "ok", "Все гаразд (accepted)"),
    ("wrong-cost", b"1 3\n", EXAMPLE_ANS, "wa", "Сума витрат 12 відмінна від очікуваної 9 "),
    ("wrong-edge", b"1 4\n", EXAMPLE_ANS, "wa", "неприпустимий номер ребра 4 "),
    ("presentation-error", b"2 x\n", EXAMPLE_ANS, "pe", "помилка зчитування вихідного файлу "),
    ("judge-failure", b"2 1\n", b"8386561\n", "fail", STOP + "ERangeError : Range check error ("),
    # The minimum tree judged against a broken reference: the jury's to mend.
    ("reference-empty", b"2 1\n", b"", "fail",
     STOP + "EReferenceError : Reference answer is no spanning tree: its edge number 1 of 2 is 0 or missing, "
     "not an edge 1 .. 3" + WRONG_REFERENCE),
    ("reference-heavier", b"2 1\n", b"1 3\n", "fail",
     STOP + "EReferenceError : Reference answer is no minimum spanning tree: the listed edges join every point "
     "at cost 9, less than its cost 12" + WRONG_REFERENCE),
]
WORD = {"ok": "ok", "wa": "wrong answer", "pe": "wrong output format", "fail": "FAIL"}
XML_OUTCOME = {"ok": "accepted", "wa": "wrong-answer", "pe": "presentation-error", "fail": "fail"}
STATUS = {"ok": 0, "wa": 1, "pe": 2, "fail": 3}
EJUDGE_STATUS = {"ok": 0, "wa": 5, "pe": 4, "fail": 6}

# What testlib writes on standard error when the message went to a result file.
SEE_FILE = b"\nSee file to check exit message\n"
DECLARATION = re.compile(rb'<\?xml version="1\.0" encoding="([^"]*)"\?>')


class Run:
    """One program's run in a run directory of its own holding FILES (name:
    bytes, or name: the target of a symbolic link); RESULT is the file whose
    bytes it keeps."""

    def __init__(self, command, folder, files, env=None, result=None):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in files.items():
            if isinstance(data, str):
                os.symlink(data, os.path.join(folder, name))
                continue
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        done = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TIME_LIMIT)
        self.status, self.stdout, self.stderr = done.returncode, done.stdout, done.stderr
        self.result = None
        if result and os.path.isfile(os.path.join(folder, result)):
            with open(os.path.join(folder, result), "rb") as f:
                self.result = f.read()
        self.new_files = sorted(set(os.listdir(folder)) - set(files) - {result})


def shown(data, limit=70):
    text = data.decode("utf-8", "replace")
    return repr(text if len(text) <= limit else text[:limit] + "...")


def read_xml(data, problems, who):
    """(encoding, outcome, message) of a testlib XML result, or None. The
    body is parsed as the UTF-8 that both programs write, whatever the
    declaration says."""
    m = DECLARATION.match(data)
    if not m:
        problems.append("%s: the result has no XML declaration: %s" % (who, shown(data)))
        return None
    try:
        root = ET.fromstring(data[m.end():])
    except ET.ParseError as e:
        problems.append("%s: the result is no well-formed XML (%s): %s" % (who, e, shown(data)))
        return None
    if root.tag != "result" or list(root) or set(root.attrib) != {"outcome"}:
        problems.append("%s: not one <result outcome=...> element: %s" % (who, shown(data)))
        return None
    return m.group(1).decode(), root.attrib["outcome"], root.text or ""


def byte_notes(testlib, adapter):
    """Where the two XML results differ beyond the encoding declaration."""
    ours = DECLARATION.match(adapter)
    theirs = DECLARATION.match(testlib)
    if not ours or not theirs:
        return []
    a = testlib[theirs.end():].decode("utf-8", "replace")
    b = adapter[ours.end():].decode("utf-8", "replace")
    notes = []
    for group in difflib.SequenceMatcher(None, a, b, autojunk=False).get_grouped_opcodes(4):
        i1, i2, j1, j2 = group[0][1], group[-1][2], group[0][3], group[-1][4]
        notes.append("bytes: testlib %r, adapter %r" % (a[i1:i2], b[j1:j2]))
    return notes


def compare_xml(testlib, adapter, outcome, message, problems, notes):
    t = read_xml(testlib, problems, "testlib")
    a = read_xml(adapter, problems, "adapter")
    if not t or not a:
        return
    if a[0] != "utf-8":
        problems.append("the adapter declares encoding %r, not utf-8" % a[0])
    if t[0] != a[0]:
        notes.append("encoding declared: testlib %r, adapter %r" % (t[0], a[0]))
    if (t[1], a[1]) != (XML_OUTCOME[outcome], XML_OUTCOME[outcome]):
        problems.append("outcome: testlib %r, adapter %r, expected %r" % (t[1], a[1], XML_OUTCOME[outcome]))
    if t[2] != message or a[2] != message:
        problems.append("message: testlib %r, adapter %r, expected %r" % (t[2], a[2], message))
    notes += byte_notes(testlib, adapter)


class Table(harness.Tally):
    def row(self, name, testlib, adapter, problems, notes=()):
        self.record("%-44s testlib %3d %-40s adapter %3d %s" % (
            name, testlib.status, shown(testlib.stderr, 36), adapter.status, shown(adapter.stderr, 60)),
                    ["problem: " + p for p in problems], ["note: " + n for n in notes])


def check_common(testlib, adapter, status, problems):
    if testlib.status != status or adapter.status != status:
        problems.append("status: testlib %d, adapter %d, expected %d" % (testlib.status, adapter.status, status))
    for who, run in (("testlib", testlib), ("adapter", adapter)):
        if run.new_files:
            problems.append("%s left %s in its run directory" % (who, run.new_files))


def compile_checker(testlib_top, work, name, defines):
    """WORK/NAME, rebuilt when quit_checker.cpp or the options changed."""
    source = os.path.join(HERE, "quit_checker.cpp")
    binary = os.path.join(work, name)
    command = ["g++", "-O2"] + defines + ["-I", testlib_top, source, "-o", binary]
    stamp = binary + ".built-from"
    with open(source, "rb") as f:
        key = f.read() + repr(command).encode()
    if os.path.exists(binary) and os.path.exists(stamp):
        with open(stamp, "rb") as f:
            if f.read() == key:
                return None
    process = subprocess.Popen(command, stderr=subprocess.PIPE)
    return process, stamp, key


def main():
    build, work = sources.build_and_work(__doc__)
    if not shutil.which("g++"):
        print("Skipping testlib: no C++ compiler to build a testlib checker (Debian: g++)")
        return harness.LANE_SKIP_STATUS
    testlib_top = sources.unpacked("testlib", work)
    builds = [compile_checker(testlib_top, work, "quit-checker", []),
              compile_checker(testlib_top, work, "quit-checker-ejudge", ["-DEJUDGE"])]
    for b in builds:
        if b:
            process, stamp, key = b
            _, errors = process.communicate()
            if process.returncode != 0:
                print("FAIL the testlib checker does not compile:\n" + errors.decode("utf-8", "replace"))
                return 1
            with open(stamp, "wb") as f:
                f.write(key)
    checker = os.path.join(work, "quit-checker")
    adapter = os.path.join(build, "mstcheck-testlib")
    runs = os.path.join(work, "runs")
    table = Table()

    def pair(name, files, args, outcome, message, program=adapter, testlib_program=checker, result=None):
        env = dict(os.environ, QUIT_OUTCOME=outcome, QUIT_MESSAGE=message)
        t = Run([testlib_program] + args, os.path.join(runs, name, "testlib"), files, env, result)
        a = Run([program] + args, os.path.join(runs, name, "adapter"), files, None, result)
        return t, a

    messages = {}
    for name, output, answer, outcome, start in OUTCOMES:
        files = {"in": EXAMPLE_IN, "out": output, "ans": answer}
        # The message as the adapter gives it on its one line of standard error.
        word = WORD[outcome].encode() + b" "
        first = Run([adapter, "in", "out", "ans"], os.path.join(runs, name, "message"), files)
        line = first.stderr
        if line.startswith(word) and line.endswith(b"\n") and line.count(b"\n") == 1:
            message = line[len(word):-1].decode("utf-8", "replace")
        else:
            message = line.decode("utf-8", "replace").strip()
        messages[name] = message

        problems = []
        if not (line.startswith(word) and line.endswith(b"\n") and line.count(b"\n") == 1):
            problems.append("the adapter's standard error is no line %r MESSAGE: %s" % (WORD[outcome], shown(line)))
        elif not message.startswith(start):
            problems.append("the adapter's message %r does not start %r" % (message, start))
        t, a = pair(name + "-no-result-file", files, ["in", "out", "ans"], outcome, message)
        check_common(t, a, STATUS[outcome], problems)
        if t.stderr != a.stderr:
            problems.append("standard error: testlib %s, adapter %s" % (shown(t.stderr), shown(a.stderr)))
        if t.stdout or a.stdout:
            problems.append("standard output: testlib %s, adapter %s" % (shown(t.stdout), shown(a.stdout)))
        table.row(name + ", no result file", t, a, problems)
        plain_line = t.stderr

        for mode, extra in (("result file", []), ("result file -appes", ["-appes"])):
            problems, notes = [], []
            t, a = pair(name + "-" + mode.replace(" ", "-"), files, ["in", "out", "ans", "result"] + extra, outcome,
                        message, result="result")
            check_common(t, a, STATUS[outcome], problems)
            if t.result is None or a.result is None:
                problems.append("result file written: testlib %s, adapter %s" % (t.result is not None,
                                                                                 a.result is not None))
            elif extra:
                compare_xml(t.result, a.result, outcome, message, problems, notes)
            elif t.result != a.result or a.result != message.encode():
                problems.append("result: testlib %s, adapter %s" % (shown(t.result), shown(a.result)))
            # testlib keeps standard error for "see the file"; the adapter
            # writes the line testlib writes without a result file.
            if t.stderr != SEE_FILE:
                problems.append("testlib's standard error: %s" % shown(t.stderr))
            if a.stderr != plain_line:
                problems.append("the adapter's standard error %s is not testlib's line without a result file %s"
                                % (shown(a.stderr), shown(plain_line)))
            else:
                notes.append("standard error: testlib only %r, the adapter its line" % SEE_FILE.decode())
            table.row(name + ", " + mode, t, a, problems, notes)

    accepted = {"in": EXAMPLE_IN, "out": b"2 1\n", "ans": EXAMPLE_ANS}
    ok_message = messages["accepted"]

    # testlib's command line: -appes or -APPES as the fifth argument and no
    # other word, three to five arguments, and its options --testset and
    # --group (each with a value) anywhere before them.
    command_lines = [
        ("fifth argument '-APPES'", ["in", "out", "ans", "result", "-APPES"], True),
        ("fifth argument '-xml'", ["in", "out", "ans", "result", "-xml"], False),
        ("fifth argument '-Appes'", ["in", "out", "ans", "result", "-Appes"], False),
        ("fifth argument empty", ["in", "out", "ans", "result", ""], False),
        ("a sixth argument", ["in", "out", "ans", "result", "-appes", "more"], False),
        ("two arguments", ["in", "out"], False),
        ("--testset and --group before the files",
         ["--testset", "tests", "--group", "1", "in", "out", "ans", "result", "-appes"], True),
    ]
    for label, args, taken in command_lines:
        problems, notes = [], []
        t, a = pair("command-line-" + re.sub(r"[^a-z0-9]+", "-", label.lower()), accepted, args, "ok", ok_message,
                    result="result")
        if taken:
            check_common(t, a, 0, problems)
            if t.result is None or a.result is None:
                problems.append("result file written: testlib %s, adapter %s" % (t.result is not None,
                                                                                 a.result is not None))
            else:
                compare_xml(t.result, a.result, "ok", ok_message, problems, notes)
        else:
            check_common(t, a, 3, problems)
            for who, run in (("testlib", t), ("adapter", a)):
                if not run.stderr.startswith(b"FAIL "):
                    problems.append("%s's standard error is no FAIL line" % who)
                if run.result is not None:
                    problems.append("%s wrote the result file: %s" % (who, shown(run.result)))
        table.row(label, t, a, problems, notes)

    # Devices: testlib opens the name and writes into it.
    for device in ("/dev/stdout", "/dev/null"):
        problems, notes = [], []
        t, a = pair("result" + device.replace("/", "-"), accepted, ["in", "out", "ans", device, "-appes"], "ok",
                    ok_message)
        check_common(t, a, 0, problems)
        if device == "/dev/stdout":
            compare_xml(t.stdout, a.stdout, "ok", ok_message, problems, notes)
        elif t.stdout or a.stdout:
            problems.append("standard output: testlib %s, adapter %s" % (shown(t.stdout), shown(a.stdout)))
        if t.stderr != SEE_FILE or not a.stderr.startswith(b"ok "):
            problems.append("standard error: testlib %s, adapter %s" % (shown(t.stderr), shown(a.stderr)))
        table.row("result file %s -appes" % device, t, a, problems, notes)

    # A result file left by an earlier test is cut, not appended to.
    problems, notes = [], []
    t, a = pair("result-older", dict(accepted, result=b"x" * 4096), ["in", "out", "ans", "result", "-appes"], "ok",
                ok_message, result="result")
    check_common(t, a, 0, problems)
    compare_xml(t.result or b"", a.result or b"", "ok", ok_message, problems, notes)
    table.row("result file holding an older, longer result", t, a, problems, notes)

    # testlib's fopen follows a link (as it must for /dev/stdout).
    problems, notes = [], []
    t, a = pair("result-link", dict(accepted, result="target"), ["in", "out", "ans", "result", "-appes"], "ok",
                ok_message, result="target")
    check_common(t, a, 0, problems)
    compare_xml(t.result or b"", a.result or b"", "ok", ok_message, problems, notes)
    table.row("result file a symbolic link to a new file", t, a, problems, notes)

    problems = []
    t, a = pair("result-missing-directory", accepted, ["in", "out", "ans", "missing/result", "-appes"], "ok",
                ok_message)
    check_common(t, a, 3, problems)
    for who, run in (("testlib", t), ("adapter", a)):
        if not (run.stderr.startswith(b"FAIL ") and run.stderr.count(b"\n") == 1):
            problems.append("%s's standard error is no FAIL line" % who)
    table.row("result file in a missing directory", t, a, problems,
              ["messages differ by design: testlib names no file, the adapter names it and the judgement"])

    # ejudge calls the checker with three arguments.
    ejudge_checker = os.path.join(work, "quit-checker-ejudge")
    ejudge = os.path.join(build, "mstcheck-ejudge")
    for name, output, answer, outcome, _ in OUTCOMES:
        problems = []
        t, a = pair("ejudge-" + name, {"in": EXAMPLE_IN, "out": output, "ans": answer}, ["in", "out", "ans"], outcome,
                    messages[name], program=ejudge, testlib_program=ejudge_checker)
        check_common(t, a, EJUDGE_STATUS[outcome], problems)
        if t.stderr != a.stderr:
            problems.append("standard error: testlib %s, adapter %s" % (shown(t.stderr), shown(a.stderr)))
        table.row("ejudge " + name, t, a, problems)

    return table.finish()


if __name__ == "__main__":
    sys.exit(main())
