#!/usr/bin/env python3
"""Builds the seed corpora of the fuzz targets from the end-to-end cases.

  make_corpus.py CASES_DIR OUT_DIR

Cases are read as the end-to-end runner reads them (tests/harness.py): the
fixture's files, then the case's own. OUT_DIR/run gets one whole-run input
per case (argument 1, the three files the arguments name, the file held
locked, the report left from before); a case given as a Windows command line
has none. OUT_DIR/scanner gets every file of
every case under a few operation sequences: the task input's line reads one
by one and in one step, the edge reader's line reader, the contestant loop,
and these again with the bytes placed across the end of the read buffer or
repeated past it. OUT_DIR/traced gets every file under the jury tool's
sequences: the task input by edge lines in place, and by single reads, laid
out the same ways. Setup scripts are not run: a file that only a setup makes
is passed as a missing one. tools/fuzz --merge minimizes the result into the
corpus kept in tests/fuzz/corpus.
"""
import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

SEPARATOR = b"\xfe\xfe\xfe"

# Name choices of the whole-run target.
OWN, MISSING, EMPTY, SAME_AS_INPUT, REPORT = 0, 1, 3, 4, 5

# Scanner operations (low 4 bits) and repeat classes (high 4 bits).
READ_SIGNED, READ_UNSIGNED, SKIP_LINE, AT_END, ONLY_ZEROS, TAKE_ERROR, CLOSE, LINE_AND_TAKE, LINE_READER = range(9)


def repeat(op, times_log4):
    """OP repeated 4 ** TIMES_LOG4 times (1 .. 8); the line reader reading
    up to that many lines."""
    return ((7 + times_log4) << 4) | op


TASK_READS = [READ_SIGNED, READ_SIGNED, SKIP_LINE] + [READ_UNSIGNED, READ_UNSIGNED, READ_SIGNED, SKIP_LINE] * 12 + [
    ONLY_ZEROS, CLOSE, TAKE_ERROR, READ_SIGNED]
TASK_LINES = [READ_SIGNED, READ_SIGNED, SKIP_LINE] + [LINE_AND_TAKE, ONLY_ZEROS] * 12 + [CLOSE, TAKE_ERROR]
CONTESTANT_LOOP = [AT_END, READ_SIGNED, TAKE_ERROR] * 24 + [AT_END, AT_END, READ_SIGNED, CLOSE, AT_END, TAKE_ERROR]
LONG_RUN = [repeat(LINE_AND_TAKE, 8), AT_END, repeat(SKIP_LINE, 6), AT_END, repeat(AT_END, 2), repeat(READ_SIGNED, 8)]
# The edge reader's loop: the line reader, a line read in one step, the end
# test; then the reader on a closed file. Readers given up after one line and
# after four. Readers behind single reads, which leave an invalid token's
# error pending for the readers after them.
EDGE_READER = [READ_SIGNED, READ_SIGNED, SKIP_LINE] + [repeat(LINE_READER, 8), LINE_AND_TAKE, ONLY_ZEROS] * 6 + [
    CLOSE, LINE_READER, TAKE_ERROR]
SHORT_RUNS = [READ_SIGNED, READ_SIGNED, SKIP_LINE] + [LINE_READER, repeat(LINE_READER, 1), LINE_AND_TAKE] * 8 + [
    AT_END, LINE_READER, ONLY_ZEROS]
RUNS_BEHIND_READS = [READ_SIGNED, READ_SIGNED, SKIP_LINE] + [
    READ_UNSIGNED, READ_UNSIGNED, READ_SIGNED, repeat(LINE_READER, 1)] * 8 + [TAKE_ERROR, repeat(LINE_READER, 8)]

# (layout, parameter, filler, operations); see the scanner target's header.
SCANNER_HEADERS = [
    (0, 0, 0, TASK_READS),
    (0, 0, 0, TASK_LINES),
    (1, 5, 0, TASK_LINES),
    (0, 0, 0, CONTESTANT_LOOP),
    (1, 3, 0, CONTESTANT_LOOP),
    (1, 0, 1, TASK_READS),
    (5, 1, 0, CONTESTANT_LOOP),
    (2, 0, 0, LONG_RUN),
    (3, 7, 0, CONTESTANT_LOOP),
    (0, 0, 0, EDGE_READER),
    (0, 0, 0, SHORT_RUNS),
    (1, 9, 1, EDGE_READER),
    (2, 3, 0, EDGE_READER),
    (3, 40, 0, SHORT_RUNS),
    (0, 0, 0, RUNS_BEHIND_READS),
]


# Traced-read operations (low 4 bits); repeat classes as the scanner's. The
# in-place edge line by the SSE2 step where there is one, and by the scalar
# step.
T_SIGNED, T_UNSIGNED, T_SKIP, T_EDGE_LINE = range(4)
T_EDGE_LINE_SCALAR = T_EDGE_LINE | 4
T_TASK = [T_SIGNED, T_SIGNED, T_SKIP, repeat(T_EDGE_LINE, 3), T_UNSIGNED, T_UNSIGNED, T_SIGNED, T_SKIP,
          repeat(T_EDGE_LINE_SCALAR, 2)]
T_READS = [T_SIGNED, T_SIGNED, T_SKIP] + [T_UNSIGNED, T_UNSIGNED, T_SIGNED, T_SKIP] * 8 + [repeat(T_SIGNED, 2)]
T_REFERENCE = [repeat(T_SIGNED, 4)]
TRACED_HEADERS = [
    (0, 0, 0, T_TASK),
    (1, 5, 0, T_TASK),
    (1, 0, 1, T_READS),
    (2, 0, 0, T_TASK),
    (3, 7, 0, T_READS),
    (0, 0, 0, T_REFERENCE),
    (5, 1, 2, T_TASK),
]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def case_files(case):
    # A table's row holds its files as bytes.
    return {name: path if isinstance(path, bytes) else read(path) for name, path in case.files.items()
            if isinstance(path, bytes) or os.path.isfile(path)}


def held_files(case, names):
    """The hold bits of the whole-run target for the case's held file."""
    held = case.expect.get("hold", "").strip()
    if held == "report":
        return 8
    bits = 0
    for i, name in enumerate(names):
        if held and name.decode("latin-1") == held:
            bits |= 1 << i
    return bits


def run_input(case):
    """The whole-run input of CASE, or None for a case given as a Windows
    command line, which the target cannot take."""
    if case.args is None:
        return None
    args = case.args + [b""] * (4 - len(case.args))
    files = case_files(case)
    choices, contents = [], []
    for i, name in enumerate(args[1:4]):
        text = name.decode("latin-1")
        if text == "":
            choices.append(EMPTY)
        elif i > 0 and name == args[1]:
            choices.append(SAME_AS_INPUT)
        elif text == "report":
            choices.append(REPORT)
        elif text in files:
            choices.append(OWN)
        else:
            choices.append(MISSING)
        contents.append(files.get(text, b""))
    report = read(case.report_before) if case.report_before else b""
    control = bytes([choices[0] | choices[1] << 3, choices[2], held_files(case, args[1:4])])
    return SEPARATOR.join([control, args[0]] + contents + [report])


def reading_inputs(case, headers):
    for data in case_files(case).values():
        for layout, parameter, filler, ops in headers:
            yield bytes([layout, parameter, filler] + ops) + SEPARATOR + data


def write_all(folder, inputs):
    os.makedirs(folder, exist_ok=True)
    for data in inputs:
        with open(os.path.join(folder, hashlib.sha1(data).hexdigest()), "wb") as f:
            f.write(data)


def main():
    cases_dir, out_dir = sys.argv[1], sys.argv[2]
    cases = [case for c in sorted(os.listdir(cases_dir)) if os.path.isdir(os.path.join(cases_dir, c))
             for case in harness.cases_in(os.path.join(cases_dir, c))]
    write_all(os.path.join(out_dir, "run"), filter(None, (run_input(c) for c in cases)))
    write_all(os.path.join(out_dir, "scanner"), (i for c in cases for i in reading_inputs(c, SCANNER_HEADERS)))
    write_all(os.path.join(out_dir, "traced"), (i for c in cases for i in reading_inputs(c, TRACED_HEADERS)))


if __name__ == "__main__":
    main()
