#!/usr/bin/env python3
"""Judges oversized contestant outputs on the largest task, under a 16 MiB
address-space limit and without one.

mstgen writes the largest task (4096 points, all 8,386,560 pairs) into a
scratch folder; a copy of it has two edge lines that stop a listing (an end
point above 4096, a negative cost). Each row is one output, with the verdict
line (or line 2 of the diagnostic) that follows from the files: the plain
checker must give it as it judges, under `prlimit --as=16M`, and with the
table pass forced (MSTCHECK_TABLE_PASS=1, no limit), and each adapter given
with --adapter must answer the same under the limit as without it. A buggy
solution that prints every edge meets these on every large test: no output
may take more memory than the judge gives a sound one.

  run_oversized.py --generator MSTGEN --binary MSTCHECK [--adapter NAME=PROGRAM ...]
                   [--no-address-space-limit]
"""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

POINTS = 4096
EDGES = POINTS * (POINTS - 1) // 2
LIMIT = 16 << 20
TIME_LIMIT = 300
COUNT = "0 - Кількість ребер %d відмінна від %d"
RANGE = "ERangeError : Range check error"
# The two lines of the copy that stop a listing, and what they hold.
END_POINT_LINE, NEGATIVE_LINE = EDGES, EDGES - 1


def listing(numbers):
    return "".join("%d\n" % k for k in numbers).encode()


def rows(reference):
    """(name, task, output bytes, verdict line or diagnostic line 2)."""
    every = range(1, EDGES + 1)
    many = [1] * 70000
    return [
        ("sound-tree", "input", reference, "10 - Все гаразд"),
        ("one-past-65536", "input", b"1\n" * 65537, COUNT % (65537, POINTS - 1)),
        ("every-edge", "input", listing(every), COUNT % (EDGES, POINTS - 1)),
        ("every-edge-twice", "input", listing(every) * 2, COUNT % (2 * EDGES, POINTS - 1)),
        ("bad-token-after-70000", "input", listing(many) + b"12x\n1\n", "0 - помилка зчитування вихідного файлу"),
        ("above-edge-count-after-70000", "input", listing(many + [EDGES + 1]),
         "0 - неприпустимий номер ребра %d" % (EDGES + 1)),
        ("end-point-above-4096-after-70000", "stops", listing(many + [END_POINT_LINE, 1]), RANGE),
        ("negative-cost-after-70000", "stops", listing(many + [NEGATIVE_LINE]), RANGE),
        ("every-edge-to-a-stop", "stops", listing(every), RANGE),
    ]


def make_task(generator, folder):
    """The largest task, its reference, and the copy whose last two edge
    lines stop a listing."""
    subprocess.run([generator, "-n", str(POINTS), "-m", "all", "-s", "5", folder], check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(folder, "input"), "rb") as f:
        data = f.read()
    lines = data.split(b"\n")
    # lines[0] is "NV NE"; edge K is lines[K]; the data ends in a LF.
    assert len(lines) == EDGES + 2 and lines[-1] == b""
    lines[END_POINT_LINE] = b"1 4097 5"
    lines[NEGATIVE_LINE] = b"2 3 -5"
    with open(os.path.join(folder, "stops"), "wb") as f:
        f.write(b"\n".join(lines))
    with open(os.path.join(folder, "answer"), "rb") as f:
        return f.read()


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


def run(command, cwd, stdin=None, limit=False, env=None):
    with open(stdin, "rb") if stdin else open(os.devnull, "rb") as source:
        done = subprocess.run(command, cwd=cwd, stdin=source, capture_output=True, timeout=TIME_LIMIT,
                              preexec_fn=limited if limit else None, env=env)
    return done


def plain_outcome(done, cwd):
    """The verdict line, or line 2 of the diagnostic, as UTF-8 text."""
    if done.returncode == 0:
        with open(os.path.join(cwd, "report"), "rb") as f:
            return f.read().decode("cp1251").rstrip("\r\n")
    if done.returncode == 217:
        lines = done.stdout.split(b"\r\n")
        return lines[1].decode("ascii", "replace") if len(lines) > 1 else "status 217, no diagnostic"
    return "status %d" % done.returncode


def check_plain(binary, folder, task, wanted, problems):
    lanes = [("as it judges", False, None), ("under 16 MiB", True, None),
             ("on the table pass", False, dict(os.environ, MSTCHECK_TABLE_PASS="1"))]
    for lane, limit, env in lanes:
        if limit and not ADDRESS_SPACE_LIMITS:
            continue
        report = os.path.join(folder, "report")
        if os.path.exists(report):
            os.remove(report)
        done = run([binary, "10", task, "output", "answer"], folder, limit=limit, env=env)
        got = plain_outcome(done, folder)
        if got != wanted:
            problems.append("%s: %r, expected %r" % (lane, got, wanted))


def adapter_command(name, program, task):
    if name == "kattis":
        return [program, task, "answer", "feedback"], "output"
    if name == "cms":
        return [program, task, "answer", "output"], None
    return [program, task, "output", "answer"], None


# Each adapter's status by the outcome of a row's verdict.
STATUSES = {
    "testlib": {"accepted": 0, "wrong": 1, "presentation": 2, "failure": 3},
    "ejudge": {"accepted": 0, "wrong": 5, "presentation": 4, "failure": 6},
    "kattis": {"accepted": 42, "wrong": 43, "presentation": 43, "failure": 1},
    "cms": {"accepted": 0, "wrong": 0, "presentation": 0, "failure": 1},
}


def outcome_of(wanted):
    if wanted.startswith("10 - "):
        return "accepted"
    if wanted == RANGE:
        return "failure"
    return "presentation" if "помилка" in wanted else "wrong"


def check_adapter(name, program, folder, task, wanted, problems):
    """The outcome of the row's verdict, and the same answer under the limit
    as without it, on every channel."""
    command, stdin = adapter_command(name, program, task)
    answers = []
    for limit in (False, True)[:2 if ADDRESS_SPACE_LIMITS else 1]:
        feedback = os.path.join(folder, "feedback")
        shutil.rmtree(feedback, ignore_errors=True)
        os.mkdir(feedback)
        done = run(command, folder, stdin=os.path.join(folder, stdin) if stdin else None, limit=limit)
        message = b""
        if name == "kattis" and os.path.exists(os.path.join(feedback, "judgemessage.txt")):
            with open(os.path.join(feedback, "judgemessage.txt"), "rb") as f:
                message = f.read()
        answers.append((done.returncode, done.stdout, done.stderr, message))
    status = STATUSES[name][outcome_of(wanted)]
    if answers[0][0] != status:
        problems.append("%s: status %d, expected %d: %r" % (name, answers[0][0], status, answers[0][1:]))
    if len(answers) == 2 and answers[0] != answers[1]:
        problems.append("%s under 16 MiB: %r, without a limit: %r" % (name, answers[1], answers[0]))


ADDRESS_SPACE_LIMITS = True


def main():
    global ADDRESS_SPACE_LIMITS
    parser = argparse.ArgumentParser()
    parser.add_argument("--generator", required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--adapter", action="append", default=[], help="NAME=PROGRAM: testlib, ejudge, kattis, cms")
    parser.add_argument("--no-address-space-limit", action="store_true",
                        help="leave out the runs under the limit (a sanitized build)")
    options = parser.parse_args()
    ADDRESS_SPACE_LIMITS = not options.no_address_space_limit
    adapters = [entry.split("=", 1) for entry in options.adapter]
    tally = harness.Tally()
    with tempfile.TemporaryDirectory(prefix="mstcheck-oversized-") as folder:
        reference = make_task(options.generator, folder)
        for name, task, output, wanted in rows(reference):
            with open(os.path.join(folder, "output"), "wb") as f:
                f.write(output)
            problems = []
            check_plain(os.path.abspath(options.binary), folder, task, wanted, problems)
            for adapter, program in adapters:
                check_adapter(adapter, os.path.abspath(program), folder, task, wanted, problems)
            tally.record(name, problems)
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
