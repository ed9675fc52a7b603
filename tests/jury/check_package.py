#!/usr/bin/env python3
"""Checks the problem package that "mstjury package" writes.

From a small test set in both layouts: the package's files against the
format's rules (problem.yaml with its name and "validation: custom", the
sample and secret pairs NAME.in and NAME.ans (the smallest test the sample
when none is named, and a single test secret with no sample), an output validator folder
whose executable build script leaves an executable "run", an input
validator of one file, a statement); the statement's input section holding
every limit of the input validator and the parts left to the jury marked
where a reader sees them; the output validator built by its own script and
run as the judge runs it, on each test with the reference as the
contestant's output (accepted, 42) and with a wrong one (rejected, 43); the
input validator compiled alone and run on every test (42) and on junk (43).
Then what is refused: an unsound test and one in a loose form, each named,
with no package written; a folder that is not empty, the jury's own
statement in it left as it was; named samples. Then package folders with
names that YAML would read as syntax (p3: x, #1, yes, 007, it's, ...), a
trailing slash, ".", a link: problem.yaml parses (python3-yaml) and names
the folder; names it cannot hold (control bytes, no UTF-8) are refused. And
a package whose writing fails (a file-size limit) leaves nothing behind.
And --format 2025-09: that version's layout, LF line ends alone (a CR LF
test refused, and rejected by its input validator), and its checker tests
in data/valid_output and data/invalid_output judged as their folders say.

  check_package.py --jury MSTJURY [--compiler CXX]
"""
import argparse
import os
import re
import resource
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

ACCEPTED, REJECTED = 42, 43

TESTS = {  # the set, in both layouts: folder NAME with input and answer, or NAME.in and NAME.ans
    "t1/": (b"3 3\n1 2 5\n2 3 4\n1 3 7\n", b"1\n2\n"),
    "t2/": (b"4 5\n1 2 3\n2 3 1\n3 4 2\n4 1 5\n1 3 4\n", b"1\n2\n3\n"),
    "t3": (b"1 0\n", b""),
    "t4": (b"2 2\r\n1 2 8\r\n2 1 3\r\n", b"2\r\n"),
}
STATEMENT = "problem_statement/problem.en.tex"
# Where the statement leaves the jury's part, shown in the text: the name, the story, the samples explained.
JURY_MARKS = (r"\problemname{[JURY:", r"\textbf{[JURY: the story.]}", r"\textbf{[JURY: explain the samples.]}")
WRONG_OUTPUT = b"1\n"  # one edge: no spanning tree of any test (t3 has no edge 1)
JUNK = {
    "empty": b"",
    "letters": b"three three\n",
    "a missing line": b"3 3\n1 2 5\n2 3 4\n",
    "an extra number on the first line": b"3 3 1\n1 2 5\n2 3 4\n1 3 7\n",
    "an end point above NV": b"3 3\n1 2 5\n2 3 4\n1 4 7\n",
    "a negative cost": b"3 3\n1 2 -5\n2 3 4\n1 3 7\n",
    "too many points": b"5000 0\n",
    "a cost above 2147483647": b"2 1\n1 2 2147483648\n",
    "points not joined": b"4 2\n1 2 5\n3 4 1\n",
    "text after the last line": b"2 1\n1 2 5\n9\n",
    "a leading zero": b"2 1\n01 2 5\n",
}


def run(argv, cwd=None, stdin=None):
    return subprocess.run(argv, cwd=cwd, input=stdin, capture_output=True, timeout=300)


def write_tests(folder, tests):
    for name, (task, reference) in tests.items():
        if name.endswith("/"):
            os.makedirs(os.path.join(folder, name), exist_ok=True)
            paths = (os.path.join(folder, name, "input"), os.path.join(folder, name, "answer"))
        else:
            paths = (os.path.join(folder, name + ".in"), os.path.join(folder, name + ".ans"))
        for path, data in zip(paths, (task, reference)):
            with open(path, "wb") as f:
                f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def files_below(root):
    return sorted(os.path.relpath(os.path.join(d, n), root).replace(os.sep, "/")
                  for d, _, names in os.walk(root) for n in names)


# With no sample named, the test of the shortest input is the sample.
SMALLEST = "t3"


def check_layout(package, problems):
    wanted = []
    for name in TESTS:
        part = "sample" if name.rstrip("/") == SMALLEST else "secret"
        wanted += ["data/%s/%s.ans" % (part, name.rstrip("/")), "data/%s/%s.in" % (part, name.rstrip("/"))]
    wanted += ["input_validators/mstjury/input_validator.cpp", "output_validators/mstcheck/build",
               "output_validators/mstcheck/mstcheck-kattis.cpp", "problem.yaml", STATEMENT]
    got = files_below(package)
    if got != sorted(wanted):
        problems.append("package files %s, wanted %s" % (got, sorted(wanted)))
        return False
    check_problem_yaml(package, os.path.basename(package), problems)
    for name, (task, reference) in TESTS.items():
        part = "data/sample" if name.rstrip("/") == SMALLEST else "data/secret"
        base = os.path.join(package, part, name.rstrip("/"))
        if read(base + ".in") != task or read(base + ".ans") != reference:
            problems.append("data/secret/%s is not the test" % name.rstrip("/"))
    build = os.path.join(package, "output_validators/mstcheck/build")
    if not os.stat(build).st_mode & stat.S_IXUSR or not read(build).startswith(b"#!/bin/sh\n"):
        problems.append("output_validators/mstcheck/build is not an executable script")
    return True


def have_yaml():
    try:
        import yaml  # noqa: F401
    except ImportError:
        return False
    return True


def parsed_yaml(path):
    """problem.yaml as YAML reads it, or None when python3-yaml is missing."""
    if not have_yaml():
        return None
    import yaml
    with open(path, "rb") as f:
        try:
            return yaml.safe_load(f)
        except yaml.YAMLError as e:
            return "does not parse: %s" % e


def check_problem_yaml(package, name, problems):
    got = parsed_yaml(os.path.join(package, "problem.yaml"))
    if got is not None and got != {"name": name, "validation": "custom"}:
        problems.append("problem.yaml of %r: %r" % (name, got))


def check_statement(package, problems):
    text = read(os.path.join(package, STATEMENT)).decode("utf-8")
    for mark in JURY_MARKS:
        if mark not in text:
            problems.append("the statement does not mark %r for the jury" % mark)
    sections = re.split(r"^\\section\*\{(\w+)\}$", text, flags=re.M)
    found = dict(zip(sections[1::2], sections[2::2]))
    if sorted(found) != ["Input", "Output"]:
        problems.append("the statement's sections: %s, wanted Input and Output" % sorted(found))
        return
    # The limits the statement gives the contestant are the ones the tests are held to.
    validator = read(os.path.join(package, "input_validators/mstjury/input_validator.cpp")).decode()
    limits = re.findall(r"constexpr std::int64_t (\w+_MAX) = (\d+);", validator)
    if len(limits) != 3:
        problems.append("the input validator's limits: %s" % limits)
    for name, value in limits:
        if not re.search(r"\\le %s\$" % value, found["Input"]):
            problems.append("the statement's input section does not give %s = %s" % (name, value))


def check_output_validator(package, compiler, problems):
    folder = os.path.join(package, "output_validators/mstcheck")
    built = subprocess.run(["sh", "./build"], cwd=folder, capture_output=True, timeout=300,
                           env=dict(os.environ, CXX=compiler))
    run_path = os.path.join(folder, "run")
    if built.returncode != 0 or not os.access(run_path, os.X_OK):
        problems.append("the output validator's build failed: %r" % built.stderr[-500:])
        return
    for part in ("sample", "secret"):
        data = os.path.join(package, "data", part)
        for name in sorted(n[:-3] for n in os.listdir(data) if n.endswith(".in")):
            task, reference = os.path.join(data, name + ".in"), os.path.join(data, name + ".ans")
            for output, wanted in ((read(reference), ACCEPTED), (WRONG_OUTPUT, REJECTED)):
                with tempfile.TemporaryDirectory(prefix="feedback-") as feedback:
                    judged = run([run_path, task, reference, feedback + "/"], stdin=output)
                if judged.returncode != wanted:
                    problems.append("output validator on %s/%s with %r: status %d, wanted %d" %
                                    (part, name, output[:20], judged.returncode, wanted))


def check_input_validator(package, compiler, work, problems):
    program = os.path.join(work, "input-validator")
    built = run([compiler, "-std=c++17", "-O2", "-o", program,
                 os.path.join(package, "input_validators/mstjury/input_validator.cpp")])
    if built.returncode != 0:
        problems.append("the input validator does not compile alone: %r" % built.stderr[-500:])
        return
    for part in ("sample", "secret"):
        data = os.path.join(package, "data", part)
        for name in sorted(n for n in os.listdir(data) if n.endswith(".in")):
            checked = run([program], stdin=read(os.path.join(data, name)))
            if checked.returncode != ACCEPTED:
                problems.append("input validator rejects %s/%s: %r" % (part, name, checked.stderr))
    for what, data in JUNK.items():
        checked = run([program], stdin=data)
        if checked.returncode != REJECTED or not checked.stderr:
            problems.append("input validator on %s: status %d, %r" % (what, checked.returncode, checked.stderr))


# The checker tests of a 2025-09 package, and whether the output validator
# must accept each output.
CHECKER_TESTS = {"valid_output": ("minimum-tree-reordered", "another-minimum-tree"),
                 "invalid_output": ("heavier-tree", "cycle", "forest", "extra-edge")}
UUID = re.compile(r"^uuid: [0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$", re.M)


def check_2025_09(jury, compiler, work, problems):
    """--format 2025-09: a test with CR LF line ends is refused; without it,
    the layout of that version, every text file with LF line ends alone,
    the checker tests judged as their folder says by the output validator
    built by its own script, and the input validator rejecting CR LF."""
    tests = os.path.join(work, "tests")
    refused = run([jury, "package", "--format", "2025-09", tests, os.path.join(work, "refused-2025")])
    if refused.returncode != 1 or not re.search(rb"t4: not in a package: the input validator rejects it: line 1: "
                                                rb"the line end expected", refused.stdout):
        problems.append("a CR LF test in 2025-09: status %d, %r" % (refused.returncode, refused.stdout))
    lf_tests = os.path.join(work, "lf-tests")
    write_tests(lf_tests, {name: t for name, t in TESTS.items() if name != "t4"})
    package = os.path.join(work, "mst2025")
    done = run([jury, "package", "--format", "2025-09", lf_tests, package])
    if done.returncode != 0:
        problems.append("2025-09: status %d, %r %r" % (done.returncode, done.stdout, done.stderr))
        return
    wanted = ["data/sample/t3.ans", "data/sample/t3.in", "data/secret/t1.ans", "data/secret/t1.in",
              "data/secret/t2.ans", "data/secret/t2.in", "input_validators/mstjury/input_validator.cpp",
              "output_validator/build", "output_validator/mstcheck-kattis.cpp", "problem.yaml",
              "statement/problem.en.tex"]
    for folder, names in CHECKER_TESTS.items():
        wanted += ["data/%s/%s.%s" % (folder, name, kind) for name in names for kind in ("ans", "in", "out")]
    got = files_below(package)
    if got != sorted(wanted):
        problems.append("2025-09 files %s, wanted %s" % (got, sorted(wanted)))
        return
    yaml_text = read(os.path.join(package, "problem.yaml")).decode()
    if not yaml_text.startswith("problem_format_version: 2025-09\ntype: pass-fail\nname: 'mst2025'\n") or \
            not UUID.search(yaml_text):
        problems.append("2025-09 problem.yaml: %r" % yaml_text)
    for name in got:
        if name != "output_validator/build" and b"\r" in read(os.path.join(package, name)):
            problems.append("2025-09: %s holds a CR" % name)
    folder = os.path.join(package, "output_validator")
    built = subprocess.run(["sh", "./build"], cwd=folder, capture_output=True, timeout=300,
                           env=dict(os.environ, CXX=compiler))
    if built.returncode != 0:
        problems.append("2025-09 output validator's build failed: %r" % built.stderr[-500:])
        return
    for part, names in CHECKER_TESTS.items():
        for name in names:
            base = os.path.join(package, "data", part, name)
            with tempfile.TemporaryDirectory(prefix="feedback-") as feedback:
                judged = run([os.path.join(folder, "run"), base + ".in", base + ".ans", feedback + "/"],
                             stdin=read(base + ".out"))
            if judged.returncode != (ACCEPTED if part == "valid_output" else REJECTED):
                problems.append("output validator on %s/%s: status %d" % (part, name, judged.returncode))
            validated = run([jury, "validate", base + ".in", base + ".ans"])
            if validated.returncode != 0:
                problems.append("%s/%s is not sound: %r" % (part, name, validated.stdout))
    program = os.path.join(work, "input-validator-2025")
    compiled = run([compiler, "-std=c++17", "-O2", "-o", program,
                    os.path.join(package, "input_validators/mstjury/input_validator.cpp")])
    if compiled.returncode != 0:
        problems.append("the 2025-09 input validator does not compile alone: %r" % compiled.stderr[-500:])
        return
    for what, data, wanted in (("a test with LF", TESTS["t2/"][0], ACCEPTED),
                               ("a test with CR LF", TESTS["t4"][0], REJECTED),
                               ("a checker test", read(os.path.join(package, "data/invalid_output/cycle.in")),
                                ACCEPTED)):
        if run([program], stdin=data).returncode != wanted:
            problems.append("the 2025-09 input validator on %s: not %d" % (what, wanted))


def check_refusals(jury, work, problems):
    tests = os.path.join(work, "mixed")
    write_tests(tests, {"good/": TESTS["t1/"], "costly/": (TESTS["t1/"][0], b"1\n3\n"),
                        "loose": (b"3 3\n1 2 5 x\n2 3 4\n1 3 7\n", b"1\n2\n")})
    package = os.path.join(work, "refused")
    done = run([jury, "package", tests, package])
    out = done.stdout.decode().splitlines()
    if done.returncode != 1 or os.path.exists(package):
        problems.append("unsound tests: status %d, package written %s" % (done.returncode, os.path.exists(package)))
    for name in ("costly", "loose"):
        if not any(line.startswith("%s/%s: not in a package: " % (tests, name)) for line in out):
            problems.append("the refused test %s is not named: %r" % (name, out))
    if any("/good:" in line for line in out) or out[-1:] != ["no package written: 2 tests refused"]:
        problems.append("refusals: %r" % out)

    for what, name in (("a file", "keep"), ("the jury's statement", STATEMENT)):
        busy = os.path.join(work, "busy-" + name.replace("/", "-"))
        os.makedirs(os.path.dirname(os.path.join(busy, name)), exist_ok=True)
        with open(os.path.join(busy, name), "wb") as f:
            f.write(b"\\problemname{Roads}\n")
        done = run([jury, "package", os.path.join(work, "tests"), busy])
        if done.returncode != 2 or files_below(busy) != [name] or \
                read(os.path.join(busy, name)) != b"\\problemname{Roads}\n":
            problems.append("a folder holding %s: status %d, files %s" % (what, done.returncode, files_below(busy)))

    # A single test stays secret; one named "example" is the jury's own, once.
    single = os.path.join(work, "single")
    os.makedirs(single)
    write_tests(single, {"example": TESTS["t2/"]})
    done = run([jury, "package", single, os.path.join(work, "single-package")])
    if done.returncode != 0 or files_below(os.path.join(work, "single-package", "data")) != \
            ["secret/example.ans", "secret/example.in"] or \
            b"no sample named, and the only test stays secret: there is no data/sample" not in done.stdout or \
            os.path.exists(os.path.join(work, "single-package", "data", "sample")) or \
            b"a problem package of 1 test: 0 in data/sample, 1 in data/secret" not in done.stdout:
        problems.append("a single test: status %d, %r" % (done.returncode, done.stdout))

    named = os.path.join(work, "named")
    done = run([jury, "package", os.path.join(work, "tests"), named, "t2", "t4"])
    if done.returncode != 0 or files_below(os.path.join(named, "data", "sample")) != \
            ["t2.ans", "t2.in", "t4.ans", "t4.in"] or b"no sample named" in done.stdout:
        problems.append("named samples: status %d, %r" % (done.returncode, done.stderr))


# Package folders as named on the command line, and the name problem.yaml
# must give: YAML syntax in names, a trailing slash.
ODD_NAMES = [("p3: x", "p3: x"), ("it's", "it's"), ("#1", "#1"), ("yes", "yes"), ("007", "007"),
             ("- a", "- a"), ("[x]", "[x]"), ("{a: b}", "{a: b}"), ("a 'b' \"c\"", "a 'b' \"c\""),
             ("задача", "задача"), ("slash/", "slash")]
REFUSED_NAMES = [b"a\nb", b"a\tb", b"caf\xe9"]


def check_odd_names(jury, work, problems):
    tests = os.path.join(work, "tests")
    names = os.path.join(work, "names")
    os.makedirs(names)
    for given, name in ODD_NAMES:
        done = run([jury, "package", tests, given], cwd=names)
        if done.returncode != 0:
            problems.append("package %r: status %d, %r" % (given, done.returncode, done.stderr))
        else:
            check_problem_yaml(os.path.join(names, name), name, problems)
    # ".", from within the empty folder, and a link to an empty folder: the folder's own name.
    for where, given, name in (("dot", ".", "dot"), (".", "link", "target")):
        os.makedirs(os.path.join(names, where), exist_ok=True)
        if given == "link":
            os.mkdir(os.path.join(names, "target"))
            os.symlink("target", os.path.join(names, "link"))
        done = run([jury, "package", tests, given], cwd=os.path.join(names, where))
        if done.returncode != 0:
            problems.append("package %r: status %d, %r" % (given, done.returncode, done.stderr))
        else:
            check_problem_yaml(os.path.join(names, name), name, problems)
    for given in REFUSED_NAMES:
        done = run([jury, "package", tests.encode(), given], cwd=names)
        if done.returncode != 2 or os.path.lexists(os.path.join(names.encode(), given)) or \
                b"cannot be the name in problem.yaml" not in done.stderr:
            problems.append("package %r: status %d, %r" % (given, done.returncode, done.stderr))


def check_failed_writing(jury, work, problems):
    """Under a file-size limit that a test's copy exceeds, the package is
    not written: a new folder is not left, an empty one stays empty."""
    tests = os.path.join(work, "large")
    points = 3000
    task = ("%d %d\n" % (points, points - 1) + "".join("%d %d 1\n" % (i, i + 1) for i in range(1, points))).encode()
    write_tests(tests, {"chain/": (task, "".join("%d\n" % k for k in range(1, points)).encode())})

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (16 << 10, 16 << 10))
    empty = os.path.join(work, "empty-package")
    os.mkdir(empty)
    for package in (os.path.join(work, "new", "package"), empty):
        done = subprocess.run([jury, "package", tests, package], capture_output=True, timeout=300,
                              preexec_fn=limited)
        left = files_below(package) if os.path.isdir(package) else None
        if done.returncode != 2 or b"cannot be written" not in done.stderr or \
                (left != [] if package == empty else os.path.lexists(os.path.join(work, "new"))):
            problems.append("writing fails into %s: status %d, %r, left %r" %
                            (package, done.returncode, done.stderr, left))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--jury", required=True)
    parser.add_argument("--compiler", default=shutil.which("g++") or shutil.which("c++") or "c++")
    options = parser.parse_args()
    options.jury = os.path.abspath(options.jury)
    tally = harness.Tally()
    with tempfile.TemporaryDirectory(prefix="jury-package-") as work:
        tests = os.path.join(work, "tests")
        write_tests(tests, TESTS)
        package = os.path.join(work, "mst")
        done = run([options.jury, "package", tests, package])
        problems = []
        if done.returncode != 0:
            problems.append("package: status %d, %r %r" % (done.returncode, done.stdout, done.stderr))
        tally.record("package written", problems)
        if done.returncode == 0:
            problems = []
            said = done.stdout.decode().splitlines()
            if said != ["%s: no sample named: the smallest test, %s, is the sample (name the samples after the "
                        "package folder to choose them)" % (package, SMALLEST),
                        "%s: a problem package of 4 tests: 1 in data/sample, 3 in data/secret" % package]:
                problems.append("package says %r" % said)
            if check_layout(package, problems):
                tally.record("package layout", problems)
                problems = []
                check_statement(package, problems)
                tally.record("the statement", problems)
                problems = []
                check_output_validator(package, options.compiler, problems)
                tally.record("output validator built and run", problems)
                problems = []
                check_input_validator(package, options.compiler, work, problems)
                tally.record("input validator on the tests and on junk", problems)
            else:
                tally.record("package layout", problems)
        problems = []
        check_2025_09(options.jury, options.compiler, work, problems)
        tally.record("the 2025-09 format", problems)
        problems = []
        check_refusals(options.jury, work, problems)
        tally.record("refusals and named samples", problems)
        if not have_yaml():
            tally.skip("problem.yaml of odd names", "python3-yaml is missing (Debian: python3-yaml)")
        else:
            problems = []
            check_odd_names(options.jury, work, problems)
            tally.record("problem.yaml of odd names", problems)
        problems = []
        check_failed_writing(options.jury, work, problems)
        tally.record("writing fails: nothing left", problems)
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
