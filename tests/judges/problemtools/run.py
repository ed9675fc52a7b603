#!/usr/bin/env python3
"""Kattis' verifyproblem on the problem package that "mstjury package" writes.

  run.py --build BUILD --work WORK

Makes a few sound tests (BUILD/tools/mstgen, the reference answers by
BUILD/mstjury answer, proved by mstjury validate), writes the package with
BUILD/mstjury package, adds the jury submissions beside this file
(submissions/accepted, wrong_answer, run_time_error) and runs problemtools'
own verifyproblem, unchanged, with Debian's python3, on two packages:

  mst        as written: the output validator is the Kattis adapter's single
             source and its build script
  mstplain   the same with the build script left out, so that verifyproblem
             compiles the single source itself (with -std=gnu++17)

each for its configuration, validators, data and submissions. verifyproblem
builds both validators, runs the input validator on every test and on its
own junk, the output validator with each judge answer as a team output, and
every submission on every test, and says of each submission whether it got
the verdict of its folder. A package passes with no error and no warning
but those listed in NOT_OURS. Two more packages, of one sound test whose
answer is then replaced by a broken one (BROKEN_REFERENCES), must fail
verifyproblem with the accepted submissions alone: each gets a judge error,
the output validator's, which shows the checker's stop. Then the statement
that mstjury writes, on its own: found and converted to HTML; its PDF is
checked too when LaTeX has what problemtools' class file asks for
(otherwise a note names what is missing).

Status 0 when all passed, 1 when something failed, 77 when a tool is missing.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import harness  # noqa: E402
import sources  # noqa: E402
PYTHON = "/usr/bin/python3"  # Debian's, with Debian's yaml and plasTeX
PARTS = ["config", "validators", "data", "submissions"]
DEBIAN = "python3 python3-yaml python3-plastex g++ make"

# mstgen arguments of each test: the smallest task, ties everywhere, a tree
# that is most of the graph, and the most points the validator allows.
TESTS = {
    "01-one-point": ["-n", "1", "-m", "0"],
    "02-small": ["-n", "10", "-s", "2"],
    "03-ties": ["-n", "200", "-m", "3000", "-c", "3", "-s", "3"],
    "04-sparse": ["-n", "1000", "-m", "1200", "-s", "4"],
    "05-most-points": ["-n", "4096", "-m", "40000", "-s", "5"],
}

# Packages of a sample and one sound test, written by mstjury package, whose
# reference answer is then replaced by a broken one: verifyproblem must fail, every
# accepted submission getting a judge error on that test, the output
# validator's failure with the checker's stop as its judge message. The
# package's name, the answer put in, how the judge message starts, and what
# else verifyproblem must say of it, with why.
BROKEN_TASK = b"3 3\n1 2 5\n2 3 5\n1 3 20\n"
BROKEN_TEST = "01-triangle"
# The smaller test, which the package takes as its sample.
SAMPLE_TASK = b"2 1\n1 2 7\n"
SAMPLE_TEST = "00-two-points"
WRONG_REFERENCE = " (the jury's reference answer is wrong, not the contestant: mend it ("
BROKEN_REFERENCES = [
    ("mstemptyans", b"",
     "the checker stopped without a verdict (status 217): EReferenceError : Reference answer is no spanning tree: "
     "its edge number 1 of 2 is 0 or missing, not an edge 1 .. 3" + WRONG_REFERENCE,
     {("WARNING", "test case secret/" + BROKEN_TEST, "judge answer file got WA"):
      "verifyproblem's own check of the answer as a team output: an empty list is short of edges"}),
    ("mstheavyans", b"1\n3\n",
     "the checker stopped without a verdict (status 217): EReferenceError : Reference answer is no minimum spanning "
     "tree: the listed edges join every point at cost 10, less than its cost 25" + WRONG_REFERENCE, {}),
]
JUDGE_ERROR = re.compile(r"JE \[output validator \S+ exited with status 1, test case: test case secret/%s, "
                         % re.escape(BROKEN_TEST))

# Warnings that are not the package's to mend, with why.
NOT_OURS = {
    ("problem configuration", "License is 'unknown'"):
        "the licence and the rights owner are the jury's to state in problem.yaml; mstjury cannot know them",
}

MESSAGE = re.compile(r"^(ERROR|WARNING) in (.*?): (.*)$")
SUBMISSION = re.compile(r"^\s+(AC|PAC|WA|RTE|TLE) submission (\S+) \([^)]*\) (OK(?: with extra time)?): (.*)$")
WRONGLY = re.compile(r"^(AC|PAC|WA|RTE|TLE) submission (\S+) \([^)]*\) got (.*)$")
SUMMARY = re.compile(r"^\S+ tested: (\d+) errors?, (\d+) warnings?$")
FOLDERS = {"accepted": "AC", "wrong_answer": "WA", "run_time_error": "RTE"}


def run(argv, cwd=None, env=None, timeout=900):
    return subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=timeout)


def missing_tools():
    missing = [tool for tool in ("g++", "make", "pdflatex") if not shutil.which(tool)]
    if not os.access(PYTHON, os.X_OK):
        return missing + [PYTHON]
    for module in ("yaml", "plasTeX"):
        if run([PYTHON, "-c", "import " + module]).returncode != 0:
            missing.append("the Python module %s" % module)
    return missing


def prepared(work):
    """problemtools unpacked, its support programs built where it looks for them."""
    top = sources.unpacked("problemtools", work)
    support = os.path.join(top, "problemtools", "support")
    for program in ("default_validator", "interactive"):
        if not os.access(os.path.join(support, program), os.X_OK):
            built = run(["make", "-C", os.path.join(top, "support", program)])
            if built.returncode != 0:
                raise SystemExit("building problemtools' %s failed:\n%s" % (program, built.stderr))
            os.makedirs(support, exist_ok=True)
            shutil.copy2(os.path.join(top, "support", program, program), support)
    return top


def make_tests(build, tests, problems):
    shutil.rmtree(tests, ignore_errors=True)
    for name, options in TESTS.items():
        folder = os.path.join(tests, name)
        os.makedirs(folder)
        made = run([os.path.join(build, "tools", "mstgen")] + options + [folder])
        if made.returncode != 0:
            problems.append("mstgen %s: %s" % (" ".join(options), made.stderr.strip()))
            return
        os.remove(os.path.join(folder, "answer"))  # the jury tool's answer, not the generator's
    jury = os.path.join(build, "mstjury")
    for command in ("answer", "validate"):
        done = run([jury, command, tests])
        if done.returncode != 0:
            problems.append("mstjury %s: status %d\n%s%s" % (command, done.returncode, done.stdout, done.stderr))
            return


def verify(top, package, parts, work):
    """verifyproblem's messages, the submissions it judged, and its summary."""
    # An empty configuration folder: no languages.yaml of the user's own
    # changes how problemtools compiles.
    env = dict(os.environ, TMPDIR=os.path.join(work, "tmp"), XDG_CONFIG_HOME=os.path.join(work, "config"))
    for folder in (env["TMPDIR"], env["XDG_CONFIG_HOME"]):
        os.makedirs(folder, exist_ok=True)
    done = run([PYTHON, "-m", "problemtools.verifyproblem", package, "-p"] + parts, cwd=top, env=env)
    lines = (done.stdout + done.stderr).splitlines()
    messages, judged, summary = [], {}, None
    for k, line in enumerate(lines):
        m = MESSAGE.match(line)
        if m:
            more = []  # additional info: the indented lines that follow
            for follow in lines[k + 1:]:
                if not follow.startswith("        "):
                    break
                more.append(follow.strip())
            messages.append((m.group(1), m.group(2), m.group(3), more))
            wrongly = WRONGLY.match(m.group(3))
            if wrongly and m.group(2) == "submissions":
                judged[wrongly.group(2)] = (wrongly.group(1), "got", wrongly.group(3))
        m = SUBMISSION.match(line)
        if m:
            judged[m.group(2)] = (m.group(1), m.group(3), m.group(4))
        m = SUMMARY.match(line)
        if m:
            summary = (int(m.group(1)), int(m.group(2)))
    return done.returncode, messages, judged, summary, lines


def findings(verified, excused):
    """The problems and the notes of one run of verifyproblem: every message
    is a problem unless EXCUSED(kind, where, text) gives why it is not."""
    status, messages, _, summary, lines = verified
    problems, notes = [], []
    if summary is None:
        problems.append("no summary line from verifyproblem (status %d):\n    %s" %
                        (status, "\n    ".join(lines[-20:])))
    elif summary != (sum(m[0] == "ERROR" for m in messages), sum(m[0] == "WARNING" for m in messages)):
        problems.append("the summary says %d errors, %d warnings; %d messages were read" %
                        (summary[0], summary[1], len(messages)))
    for kind, where, text, more in messages:
        if where == "submissions" and WRONGLY.match(text):
            continue  # the submission's own row says it
        why = excused(kind, where, text)
        if why:
            notes.append("%s in %s: %s (%s)" % (kind, where, text, why))
        else:
            problems.append("%s in %s: %s%s" % (kind, where, text, "".join("\n        " + m for m in more)))
    return problems, notes


def check_package(package, verified, tally):
    name = os.path.basename(package)
    excused = lambda kind, where, text: kind == "WARNING" and NOT_OURS.get((where, text))  # noqa: E731
    tally.record("%s: verifyproblem %s" % (name, " ".join(PARTS)), *findings(verified, excused))
    judged = verified[2]
    for folder, verdict in FOLDERS.items():
        for source in sorted(os.listdir(os.path.join(package, "submissions", folder))):
            got = judged.get(source)
            row = "%s: %s/%s gets %s" % (name, folder, source, verdict)
            if got is None:
                tally.record(row, ["verifyproblem did not judge it"])
            elif got[0] != verdict or got[1] != "OK":
                tally.record(row, ["verifyproblem: %s %s" % got[1:]])
            else:
                tally.record(row, [], [got[2]])


def broken_reference_packages(build, work, packages, problems):
    """The packages of BROKEN_REFERENCES, each with the accepted submissions."""
    tests = os.path.join(work, "broken-reference-tests")
    shutil.rmtree(tests, ignore_errors=True)
    for test, task in ((BROKEN_TEST, BROKEN_TASK), (SAMPLE_TEST, SAMPLE_TASK)):
        os.makedirs(os.path.join(tests, test))
        with open(os.path.join(tests, test, "input"), "wb") as f:
            f.write(task)
    jury = os.path.join(build, "mstjury")
    for command in ("answer", "validate"):
        done = run([jury, command, tests])
        if done.returncode != 0:
            problems.append("mstjury %s: status %d\n%s%s" % (command, done.returncode, done.stdout, done.stderr))
            return []
    made = []
    for name, answer, _, _ in BROKEN_REFERENCES:
        package = os.path.join(packages, name)
        done = run([jury, "package", tests, package])
        if done.returncode != 0:
            problems.append("mstjury package: status %d\n%s%s" % (done.returncode, done.stdout, done.stderr))
            return []
        with open(os.path.join(package, "data", "secret", BROKEN_TEST + ".ans"), "wb") as f:
            f.write(answer)
        shutil.copytree(os.path.join(HERE, "submissions", "accepted"), os.path.join(package, "submissions", "accepted"))
        made.append(package)
    return made


def check_broken_reference(package, verified, start, expected, tally):
    name = os.path.basename(package)
    status, messages, judged = verified[:3]

    def excused(kind, where, text):
        return expected.get((kind, where, text)) or (kind == "WARNING" and NOT_OURS.get((where, text)))
    problems, notes = findings(verified, excused)
    said = {m[:3] for m in messages}
    problems += ["verifyproblem did not say: %s in %s: %s" % m for m in expected if m not in said]
    if status == 0:
        problems.append("verifyproblem passed (status 0)")
    tally.record("%s: verifyproblem %s fails" % (name, " ".join(PARTS)), problems, notes)
    for source in sorted(os.listdir(os.path.join(package, "submissions", "accepted"))):
        got = judged.get(source)
        row = "%s: accepted/%s gets JE, the output validator's failure" % (name, source)
        # The additional info of its message: the validator's feedback files.
        shown = next((m[3] for m in messages if m[1] == "submissions" and WRONGLY.match(m[2]) and
                      WRONGLY.match(m[2]).group(2) == source), [])
        if got is None:
            tally.record(row, ["verifyproblem did not judge it"])
        elif got[1] != "got" or not JUDGE_ERROR.match(got[2]):
            tally.record(row, ["verifyproblem: %s %s" % got[1:]])
        elif shown[:1] != ["=== judgemessage.txt: ==="] or len(shown) < 2 or not shown[1].startswith(start):
            tally.record(row, ["verifyproblem showed %s, expected judgemessage.txt starting %r" % (shown, start)])
        else:
            tally.record(row, [], [got[2], shown[1]])


def latex_lacks(top):
    """What problemtools' class file needs that this LaTeX does not have."""
    with open(os.path.join(top, "problemtools", "templates", "latex", "problemset.cls")) as f:
        cls = f.read()
    wanted = [name + ".sty" for name in re.findall(r"^\\RequirePackage(?:\[[^]]*\])?{([^}]*)}", cls, re.M)]
    wanted += ["ot2enc.def", "ptmr8t.tfm"]  # the Cyrillic encoding it loads, and the Times font
    return [name for name in wanted if run(["kpsewhich", name]).stdout.strip() == ""]


def check_statement(package, verified, lacks, tally):
    def excused(kind, where, text):
        if lacks and kind == "ERROR" and text.startswith("Could not compile problem statement"):
            return ("no PDF: this LaTeX lacks %s; Debian: texlive-latex-extra texlive-fonts-recommended "
                    "texlive-lang-cyrillic texlive-plain-generic" % " ".join(lacks))
        return None
    tally.record("%s: verifyproblem statement (%s)" % (os.path.basename(package), "HTML" if lacks else "HTML and PDF"),
                 *findings(verified, excused))


def main():
    build, work = sources.build_and_work(__doc__)
    missing = missing_tools()
    if missing:
        print("Skipping problemtools: %s missing (Debian: %s)" % (", ".join(missing), DEBIAN))
        return harness.LANE_SKIP_STATUS
    top = prepared(work)
    tally = harness.Tally()

    tests = os.path.join(work, "tests")
    problems = []
    make_tests(build, tests, problems)
    tally.record("%d tests made, answered and validated sound" % len(TESTS), problems)
    if problems:
        return tally.finish()

    packages = os.path.join(work, "packages")
    shutil.rmtree(packages, ignore_errors=True)
    os.makedirs(packages)
    package = os.path.join(packages, "mst")
    done = run([os.path.join(build, "mstjury"), "package", tests, package])
    tally.record("mstjury package", [] if done.returncode == 0 else
                 ["status %d\n%s%s" % (done.returncode, done.stdout, done.stderr)])
    if done.returncode != 0:
        return tally.finish()
    shutil.copytree(os.path.join(HERE, "submissions"), os.path.join(package, "submissions"))
    plain = os.path.join(packages, "mstplain")  # a short name is [a-z0-9]+
    shutil.copytree(package, plain)
    os.remove(os.path.join(plain, "output_validators", "mstcheck", "build"))
    problems = []
    broken = broken_reference_packages(build, work, packages, problems)
    tally.record("a sound test answered and validated, packaged with its answer broken %d ways"
                 % len(BROKEN_REFERENCES), problems)

    # Each run of verifyproblem is one process at a time: all at once.
    with concurrent.futures.ThreadPoolExecutor(3 + len(broken)) as pool:
        runs = [pool.submit(verify, top, p, PARTS, work) for p in (package, plain)]
        statement = pool.submit(verify, top, package, ["statement"], work)
        broken_runs = [pool.submit(verify, top, p, PARTS, work) for p in broken]
        for p, verified in zip((package, plain), runs):
            check_package(p, verified.result(), tally)
        check_statement(package, statement.result(), latex_lacks(top), tally)
        for p, verified, (_, _, start, expected) in zip(broken, broken_runs, BROKEN_REFERENCES):
            check_broken_reference(p, verified.result(), start, expected, tally)
    shutil.rmtree(os.path.join(work, "tmp"), ignore_errors=True)
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
