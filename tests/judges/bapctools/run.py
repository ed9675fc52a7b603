#!/usr/bin/env python3
"""BAPCtools on the 2025-09 problem package that "mstjury package --format
2025-09" writes.

Makes a few tests with BUILD/tools/mstgen (answered by BUILD/mstjury answer),
writes the package, does what the jury must (the problem's name in place of
the statement's mark) and adds the jury's submissions: the correct solution
and the two wrong ones of mstjury stress's fixtures (costs compared as text,
no union-find). Then BAPCtools' own `bt validate` (the input validator on
the data and on its generated junk, CR LF line ends among them; the output
validator on the answers and on data/valid_output and data/invalid_output)
and `bt run` (every submission on every test) must pass with no error and
no warning, the correct solution accepted and each wrong one given WA. A
copy of the package whose invalid_output holds a valid output must fail
`bt validate`, which names that test.

Status 0 when all passed, 1 when something failed, 77 when a tool is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import harness  # noqa: E402
import sources  # noqa: E402

PYTHON = "/usr/bin/python3"  # Debian's, with Debian's packages
MODULES = ("ruamel.yaml", "colorama", "dateutil", "requests", "pygments", "argcomplete", "yaml")
DEBIAN = ("python3-ruamel.yaml python3-colorama python3-dateutil python3-requests python3-pygments "
          "python3-argcomplete python3-typing-extensions python3-yaml pypy3 g++")
SHIMS = os.path.join(sources.FOLDER, "bapctools-shims")
FIXTURES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "jury", "stress")
SUBMISSIONS = {"accepted": ["kruskal.cpp"], "wrong_answer": ["text_costs.cpp", "no_union_find.cpp"]}
TESTS = {
    "01-small": ["-n", "6", "-s", "1", "-r", "2", "-l", "1"],
    "02-ties": ["-n", "40", "-m", "200", "-c", "3", "-s", "2", "-r", "10", "-l", "5", "-z", "4"],
    "03-costs-of-many-digits": ["-n", "300", "-m", "3000", "-s", "3"],
}
NAME_MARK = r"\problemname{[JURY: the problem's name]}"


def run(argv, cwd=None, env=None):
    return subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=900)


def missing_tools():
    missing = [m for m in MODULES if run([PYTHON, "-c", "import " + m]).returncode != 0]
    missing += [tool for tool in ("pypy3", "g++") if shutil.which(tool) is None]
    if not os.path.isdir(SHIMS):
        missing.append(SHIMS)
    return missing


# BAPCtools colours its lines where it takes the run for a CI's (CI set),
# terminal or not; the checks read the words.
COLOUR = re.compile(r"\x1b\[[0-9;]*m")


def bt(tree, problem, *words):
    env = dict(os.environ, PYTHONPATH=tree + os.pathsep + SHIMS)
    done = run([PYTHON, "-m", "bapctools.cli"] + list(words) + ["--no-bar"], cwd=problem, env=env)
    done.stdout, done.stderr = COLOUR.sub("", done.stdout), COLOUR.sub("", done.stderr)
    return done


def make_tests(build, tests, problems):
    shutil.rmtree(tests, ignore_errors=True)
    for name, options in TESTS.items():
        folder = os.path.join(tests, name)
        os.makedirs(folder)
        made = run([os.path.join(build, "tools", "mstgen")] + options + [folder])
        answered = run([os.path.join(build, "mstjury"), "answer", os.path.join(folder, "input"), "-o",
                        os.path.join(folder, "answer")])
        if made.returncode != 0 or answered.returncode != 0:
            problems.append("%s: %s%s" % (name, made.stderr, answered.stderr))


def as_the_jury(package, name):
    """The problem's name in the statement, and the jury's submissions."""
    statement = os.path.join(package, "statement", "problem.en.tex")
    with open(statement, encoding="utf-8") as f:
        text = f.read()
    with open(statement, "w", encoding="utf-8") as f:
        f.write(text.replace(NAME_MARK, r"\problemname{%s}" % name))
    for verdict, files in SUBMISSIONS.items():
        os.makedirs(os.path.join(package, "submissions", verdict))
        for source in files:
            shutil.copy(os.path.join(FIXTURES, source), os.path.join(package, "submissions", verdict, source))


def findings(done):
    """Status and the lines that are errors or warnings."""
    said = [line for line in (done.stdout + done.stderr).splitlines()
            if re.search(r"\b(ERROR|WARNING|error|warning|not properly|Did not find)\b", line)]
    return said if done.returncode == 0 else ["status %d" % done.returncode] + said + \
        (done.stdout + done.stderr).splitlines()[-20:]


def check_run(done, problems):
    problems += findings(done)
    said = done.stdout + done.stderr
    for verdict, files in SUBMISSIONS.items():
        shown = "AC" if verdict == "accepted" else "WA"
        for source in files:
            if not re.search(r"^%s/%s:\s+%s\b" % (verdict, re.escape(source), shown), said, re.M):
                problems.append("%s/%s is not given %s: %r" % (verdict, source, shown, said[-600:]))


def broken_copy(package, packages):
    """The package with a spanning tree as the output that must be rejected
    for being a forest, a new uuid and name of its own."""
    broken = os.path.join(packages, "broken")
    shutil.copytree(package, broken)
    yaml_path = os.path.join(broken, "problem.yaml")
    with open(yaml_path) as f:
        text = f.read()
    text = re.sub(r"(?m)^uuid: .*$", "uuid: %s" % uuid.uuid4(), text).replace("name: 'mst'", "name: 'broken'")
    with open(yaml_path, "w") as f:
        f.write(text)
    statement = os.path.join(broken, "statement", "problem.en.tex")
    with open(statement, encoding="utf-8") as f:
        tex = f.read()
    with open(statement, "w", encoding="utf-8") as f:
        f.write(tex.replace(r"\problemname{mst}", r"\problemname{broken}"))
    forest = os.path.join(broken, "data", "invalid_output", "forest")
    shutil.copy(forest + ".ans", forest + ".out")
    return broken


def main():
    build, work = sources.build_and_work(__doc__)
    missing = missing_tools()
    if missing:
        print("Skipping bapctools: %s missing (Debian: %s)" % (", ".join(missing), DEBIAN))
        return harness.LANE_SKIP_STATUS
    tree = sources.unpacked("bapctools", work)
    tally = harness.Tally()

    tests = os.path.join(work, "tests")
    problems = []
    make_tests(build, tests, problems)
    tally.record("%d tests made and answered" % len(TESTS), problems)
    if problems:
        return tally.finish()
    packages = os.path.join(work, "packages")
    shutil.rmtree(packages, ignore_errors=True)
    os.makedirs(packages)
    package = os.path.join(packages, "mst")
    done = run([os.path.join(build, "mstjury"), "package", "--format", "2025-09", tests, package])
    tally.record("mstjury package --format 2025-09", [] if done.returncode == 0 else
                 ["status %d\n%s%s" % (done.returncode, done.stdout, done.stderr)])
    if done.returncode != 0:
        return tally.finish()
    as_the_jury(package, "mst")
    broken = broken_copy(package, packages)

    tally.record("bt validate", findings(bt(tree, package, "validate")))
    problems = []
    check_run(bt(tree, package, "run"), problems)
    tally.record("bt run: the correct solution AC, the wrong ones WA", problems)
    refused = bt(tree, broken, "validate")
    tally.record("bt validate on a valid output in invalid_output",
                 [] if refused.returncode != 0 and re.search(r"invalid_output/forest\s+was not properly rejected",
                                                            refused.stdout + refused.stderr)
                 else ["status %d: %r" % (refused.returncode, (refused.stdout + refused.stderr)[-600:])])
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
