#!/usr/bin/env python3
"""DOMjudge 9.0.0's judge/testcase_run.sh, unchanged, with the Kattis adapter
as the problem's output validator.

  run.py --build BUILD --work WORK

WORK holds a judgehost laid out as the judgedaemon lays it: the validator
BUILD/single/mstcheck-kattis.cpp built by the build script that the
judgedaemon writes for a C++ validator (its compile line taken from
judge/judgedaemon.main.php; run as it is, since build_executable.sh needs
the chroot that chroot-startstop.sh mounts), a team program that prints a fixed output,
runpipe built from DOMjudge's sources (testcase_run.sh copies it into every
judging), and runguard.py beside this file in place of runguard, which needs
cgroups. testcase_run.sh is given what the judgedaemon sets in its
environment, with DOMjudge's default limits (etc/db-config.yaml), RUNUSER
nobody and the exit codes of etc/judgehost-static.php.in, and runs both
programs through sudo -n and runguard as on a judgehost.

For each case, a judging of its own: testcase_run.sh's result (its exit
code, and the line it writes into system.out), the validator's exit status
(compare.meta), what the jury is shown (feedback/judgemessage.txt holds the
message alone, which appears exactly once in it and system.out together;
on a compare error testcase_run.sh's log quotes it once), nothing else left
in the feedback directory, and the team's output kept as the team wrote it.
A probe validator first shows how testcase_run.sh hands over the team's
output: on standard input, as a regular file.

Runs as root (sudo -n must work, as it does for root). One line per case;
status 0 when every case passed, 1 when one failed, 77 when a tool is missing.
"""
import hashlib
import os
import re
import shutil
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import harness  # noqa: E402
import sources  # noqa: E402
TIME_LIMIT = 120
RUNUSER, RUNGROUP = "nobody", "nogroup"
# A time limit of 1 s with DOMjudge's default overshoot (1s|10%): soft 1 s,
# hard 2 s, for CPU and wall time alike.
TIMELIMIT = "1:2,1:2"

EXAMPLE_IN = b"3 3\n1 2 5\n2 3 4\n1 3 7\n"
EXAMPLE_ANS = b"1 2\n"

# How the message on a broken reference goes on after what is wrong with it.
WRONG_REFERENCE = (r" \(the jury's reference answer is wrong, not the contestant: mend it \(.+\) and judge again\); "
                   r"diagnostic: An unhandled exception occurred at .+")

# name, the team's output, the reference answer, testcase_run.sh's result,
# the validator's exit status, the message (a regular expression): the
# verdict's text and its meaning in English.
CASES = [
    ("correct", b"2 1\n", EXAMPLE_ANS, "correct", 42, r"Все гаразд \(accepted\)"),
    ("wrong cost", b"1 3\n", EXAMPLE_ANS, "wrong-answer", 43,
     r"Сума витрат 12 відмінна від очікуваної 9 \(the listed edges cost 12, .+\)"),
    ("wrong count", b"3\n", EXAMPLE_ANS, "wrong-answer", 43,
     r"Кількість ребер 1 відмінна від 2 \(edges listed: 1, .+\)"),
    ("invalid edge", b"1 4\n", EXAMPLE_ANS, "wrong-answer", 43, r"неприпустимий номер ребра 4 \(edge number 4 .+\)"),
    ("malformed 2 x", b"2 x\n", EXAMPLE_ANS, "wrong-answer", 43, r"помилка зчитування вихідного файлу \(.+\)"),
    ("empty output", b"", EXAMPLE_ANS, "no-output", 43, r"Кількість ребер 0 відмінна від 2 \(edges listed: 0, .+\)"),
    ("jury answer naming edge 8386561", b"2 1\n", b"1 8386561\n", "compare-error", 1,
     r"the checker stopped without a verdict \(status 217\): ERangeError : Range check error \(bad jury data.+\); "
     r"diagnostic: An unhandled exception occurred at .+"),
    # The minimum tree against a broken reference: the jury's to mend.
    ("empty jury answer", b"2 1\n", b"", "compare-error", 1,
     r"the checker stopped without a verdict \(status 217\): EReferenceError : Reference answer is no spanning "
     r"tree: its edge number 1 of 2 is 0 or missing, not an edge 1 \.\. 3" + WRONG_REFERENCE),
    ("jury answer heavier than the tree", b"2 1\n", b"1 3\n", "compare-error", 1,
     r"the checker stopped without a verdict \(status 217\): EReferenceError : Reference answer is no minimum "
     r"spanning tree: the listed edges join every point at cost 9, less than its cost 12" + WRONG_REFERENCE),
]
# What the jury sees below the message in judgemessage.txt (the facts
# behind a wrong answer, adapters/facts.h), by case; the rest hold the
# message alone.
JURY_FACTS = {"wrong cost": "exchange: unused edge 2 (2-3, cost 4) replaces listed edge 3 (1-3, cost 7): saves 3\n"}
# testcase_run.sh's first line in system.out for each result; a compare
# error writes none.
SYSTEM_LINE = {"correct": "Correct!", "wrong-answer": "Wrong answer.", "no-output": "Program produced no output."}


def skip(why, packages):
    print("Skipping DOMjudge's testcase_run.sh: %s (Debian: %s)" % (why, packages))
    sys.exit(harness.LANE_SKIP_STATUS)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data, mode=0o644):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


def exit_codes(top):
    """Result name -> testcase_run.sh's exit code, as the judgehost's static
    configuration lists them (lines commented out are not in force)."""
    text = read(os.path.join(top, "etc", "judgehost-static.php.in")).decode()
    table = re.search(r"\$EXITCODES = array \((.*?)\);", text, re.S).group(1)
    return {name: int(code) for code, name in re.findall(r"^\s*(\d+)\s*=>\s*'([a-z-]+)'", table, re.M)}


def defaults(top, names):
    """The default values of DOMjudge's configuration items NAMES."""
    text = read(os.path.join(top, "etc", "db-config.yaml")).decode()
    found = {}
    for name in names:
        m = re.search(r"-\s+name: %s\n(?:\s+\w+: .*\n)*?\s+default_value: (\S+)" % re.escape(name), text)
        found[name] = m.group(1)
    return found


def cpp_build_script(top, source):
    """The build script the judgedaemon writes for an executable whose one
    source is C++ (fetch_executable_internal)."""
    text = read(os.path.join(top, "judge", "judgedaemon.main.php")).decode()
    line = re.search(r"case 'cpp':\s*\$buildscript \.= \"(.*?)\\n\";", text).group(1)
    return "#!/bin/sh\n\n" + line.replace("$source", "'%s'" % source) + "\n"


def deployed(where, files, build):
    """An executable as the judgedaemon keeps it: WHERE/HASH/build/ with its
    run file, made by BUILD(folder) the first time those FILES (name ->
    bytes, mode) are seen."""
    digest = hashlib.md5()
    for file_name in sorted(files):
        data, mode = files[file_name]
        digest.update(hashlib.md5(data).hexdigest().encode() + file_name.encode() + str(mode).encode())
    folder = os.path.join(where, digest.hexdigest())
    built = os.path.join(folder, "build")
    if not os.path.exists(os.path.join(folder, ".deployed")):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(built)
        for file_name, (data, mode) in files.items():
            write(os.path.join(built, file_name), data, mode)
        build(built)
        if not os.access(os.path.join(built, "run"), os.X_OK):
            raise RuntimeError("%s: no executable run was built" % built)
        open(os.path.join(folder, ".deployed"), "w").close()
    return os.path.join(built, "run")


def run_build_script(folder):
    done = subprocess.run(["./build"], cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=TIME_LIMIT)
    log = done.stdout.decode("utf-8", "replace")
    if done.returncode != 0:
        raise RuntimeError("%s/build failed (status %d): %s" % (folder, done.returncode, log))
    if log:
        # DOMjudge keeps it in build.log, for the jury to read.
        print("note: the validator's build printed:\n" + log.rstrip("\n"))


def closed_to_others(path):
    """The first folder from PATH up that others may not pass through, or
    None: RUNUSER starts the validator by its full name."""
    while True:
        if not os.stat(path).st_mode & 0o001:
            return path
        parent = os.path.dirname(path)
        if parent == path:
            return None
        path = parent


def judge(number, workdirpath, team_program, output, answer, run_script, compare, env):
    """One judging of one test case, as the judgedaemon's judge() lays it out
    and calls testcase_run.sh. The pass directory and testcase_run.sh's exit
    code, standard output and error."""
    testcase = os.path.join(workdirpath, "testcase")
    os.makedirs(testcase, exist_ok=True)
    testin = os.path.join(testcase, "%d.in" % number)
    testout = os.path.join(testcase, "%d.out" % number)
    write(testin, EXAMPLE_IN)
    write(testout, answer)
    workdir = os.path.join(workdirpath, str(number), "1")
    shutil.rmtree(workdir, ignore_errors=True)
    compiled = os.path.join(workdir, "compile")
    os.makedirs(compiled)
    shutil.copy(team_program, os.path.join(compiled, "program"))
    write(os.path.join(compiled, "output"), output)
    passdir = os.path.join(workdir, "testcase%05d" % 1, "1")
    execdir = os.path.join(passdir, "execdir")
    os.makedirs(execdir)
    for name in os.listdir(compiled):  # cp -PRl
        os.link(os.path.join(compiled, name), os.path.join(execdir, name))
    script = os.path.join(env["DJ_LIBJUDGEDIR"], "testcase_run.sh")
    done = subprocess.run([script, testin, testout, TIMELIMIT, passdir, run_script, compare, ""], env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=TIME_LIMIT)
    return passdir, done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def main():
    build, work = sources.build_and_work(__doc__)
    started = time.monotonic()

    for tool, package in (("sudo", "sudo"), ("g++", "g++"), ("gcc", "gcc"), ("hostname", "hostname")):
        if shutil.which(tool) is None:
            skip("%s is missing" % tool, package)
    libc = subprocess.run(["gcc", "-print-file-name=libc.a"], capture_output=True, text=True).stdout.strip()
    if not os.path.isabs(libc):
        skip("no static C library for the team program", "libc6-dev")
    if os.geteuid() != 0:
        print("DOMjudge's testcase_run.sh: this runner runs as root (runguard's sudo -n, chroot, setuid)")
        return 1
    validator_source = os.path.join(build, "single", "mstcheck-kattis.cpp")
    if not os.path.isfile(validator_source):
        print("DOMjudge's testcase_run.sh: %s is missing: build the project first" % validator_source)
        return 1

    os.umask(0o022)
    top = sources.unpacked("domjudge", work)
    closed = closed_to_others(work)
    if closed is not None:
        print("DOMjudge's testcase_run.sh: %s cannot reach the validator in %s: %s is closed to others"
              % (RUNUSER, work, closed))
        return 1
    codes = exit_codes(top)
    limits = defaults(top, ["memory_limit", "output_limit", "process_limit", "script_timelimit",
                            "script_memory_limit", "script_filesize_limit"])
    judgehost = os.path.join(work, "judgehost")
    bindir = os.path.join(judgehost, "bin")
    logdir = os.path.join(judgehost, "log")
    os.makedirs(bindir, exist_ok=True)
    # testcase_run.sh appends to its log: this run's alone is kept.
    shutil.rmtree(logdir, ignore_errors=True)
    os.makedirs(logdir)
    shutil.copy(os.path.join(HERE, "runguard.py"), os.path.join(bindir, "runguard"))
    os.chmod(os.path.join(bindir, "runguard"), 0o755)
    runpipe = os.path.join(bindir, "runpipe")
    if not os.path.exists(runpipe):
        # The two defines of configure's config.h that runpipe and lib/ use.
        config = os.path.join(judgehost, "config")
        os.makedirs(config, exist_ok=True)
        write(os.path.join(config, "config.h"), b'#define DOMJUDGE_VERSION "9.0.0"\n#define HAVE_SYSLOG_H 1\n')
        subprocess.run(["g++", "-Wall", "-O2", "-static", "-I" + config, "-I" + os.path.join(top, "lib"),
                        "-I" + os.path.join(top, "etc"), '-DREVISION="d8c018e"', "-o", runpipe + ".new",
                        os.path.join(top, "judge", "runpipe.cc"), os.path.join(top, "lib", "lib.error.c"),
                        os.path.join(top, "lib", "lib.misc.c")], check=True, timeout=TIME_LIMIT)
        os.rename(runpipe + ".new", runpipe)

    host = socket.gethostname().split(".")[0]
    workdirpath = os.path.join(judgehost, "judgings", host, "endpoint-default")
    executable = os.path.join(workdirpath, "executable")
    compare = deployed(os.path.join(executable, "compare", "mstcheck"),
                       {"mstcheck-kattis.cpp": (read(validator_source), 0o644),
                        "build": (cpp_build_script(top, "mstcheck-kattis.cpp").encode(), 0o755)},
                       run_build_script)
    probe = deployed(os.path.join(executable, "compare", "stdin-probe"),
                     {"run": (read(os.path.join(HERE, "stdin-probe")), 0o755)}, lambda folder: None)
    run_script = deployed(os.path.join(executable, "run", "run"),
                          {"run": (read(os.path.join(HERE, "run")), 0o755)}, lambda folder: None)
    # The team's program, compiled once; each judging gets it in compile/.
    team_program = deployed(os.path.join(judgehost, "team"), {"team.c": (read(os.path.join(HERE, "team.c")), 0o644)},
                            lambda folder: subprocess.run(["gcc", "-O2", "-static", "-o", "run", "team.c"],
                                                          cwd=folder, check=True, timeout=TIME_LIMIT))
    prepared = time.monotonic()

    env = {
        "PATH": os.environ.get("PATH", "/usr/sbin:/usr/bin:/sbin:/bin"),
        "DJ_BINDIR": bindir,
        "DJ_LIBDIR": os.path.join(top, "lib"),
        "DJ_LIBJUDGEDIR": os.path.join(top, "judge"),
        "DJ_LOGDIR": logdir,
        "RUNUSER": RUNUSER,
        "RUNGROUP": RUNGROUP,
        "CREATE_WRITABLE_TEMP_DIR": "",
        "MEMLIMIT": limits["memory_limit"],
        "FILELIMIT": limits["output_limit"],
        "PROCLIMIT": limits["process_limit"],
        "SCRIPTTIMELIMIT": limits["script_timelimit"],
        "SCRIPTMEMLIMIT": limits["script_memory_limit"],
        "SCRIPTFILELIMIT": limits["script_filesize_limit"],
    }
    for name, code in codes.items():
        env["E_" + name.upper().replace("-", "_")] = str(code)

    tally = harness.Tally()

    def report(name, problems, shown):
        tally.record("%s: %s" % (name, shown), problems)

    # How the team's output reaches the validator.
    passdir, status, _, stderr = judge(0, workdirpath, team_program, b"2 1\n", EXAMPLE_ANS, run_script, probe, env)
    given = read(os.path.join(passdir, "feedback", "judgemessage.txt")).decode().strip()
    problems = []
    if status != codes["correct"]:
        problems.append("testcase_run.sh exited with %d, not %d (correct): %s" % (status, codes["correct"], stderr))
    if given != "regular file":
        problems.append("the validator's standard input is a %s, not the regular file program.out" % given)
    report("team output on the validator's standard input", problems, given or "(nothing)")

    result_of = {code: name for name, code in codes.items()}
    for number, (name, output, answer, result, validator_status, expected) in enumerate(CASES, 1):
        passdir, status, stdout, stderr = judge(number, workdirpath, team_program, output, answer, run_script,
                                                compare, env)
        problems = []
        got = result_of.get(status, "exit %d" % status)
        if status != codes[result]:
            problems.append("testcase_run.sh: %s (exit %d), expected %s (exit %d)"
                            % (got, status, result, codes[result]))
        meta = read(os.path.join(passdir, "compare.meta")).decode()
        m = re.search(r"^exitcode: (-?\d+)$", meta, re.M)
        if not m or int(m.group(1)) != validator_status:
            problems.append("the validator's exit status is %s, expected %d" % (m.group(1) if m else "missing",
                                                                                validator_status))
        feedback = os.path.join(passdir, "feedback")
        left = sorted(os.listdir(feedback))
        if left != ["judgemessage.txt"]:
            problems.append("the feedback directory holds %s, not judgemessage.txt alone" % left)
        judgemessage = read(os.path.join(feedback, "judgemessage.txt")).decode("utf-8", "replace")
        first = judgemessage.split("\n", 1)[0]
        if not re.fullmatch(expected, first):
            problems.append("judgemessage.txt's first line %r is not %r" % (first[:300], expected))
        system = read(os.path.join(passdir, "system.out")).decode("utf-8", "replace")
        seen = (judgemessage + system).count(first) if first else 0
        if seen != 1:
            problems.append("the message appears %d times in what the jury sees (judgemessage.txt, system.out)"
                            % seen)
        if judgemessage != first + "\n" + JURY_FACTS.get(name, ""):
            problems.append("judgemessage.txt holds other than the message and the facts: %r"
                            % judgemessage[len(first):][:300])
        expected_line = SYSTEM_LINE.get(result)
        if expected_line is not None and system.split("\n", 1)[0] != expected_line:
            problems.append("system.out starts %r, expected %r" % (system.split("\n", 1)[0], expected_line))
        if expected_line is None and system:
            problems.append("system.out holds %r, expected nothing" % system[:300])
        if result == "compare-error":
            if "Comparing failed with exitcode %d, compare script output:" % validator_status not in stderr:
                problems.append("testcase_run.sh's log says no compare failure: %r" % stderr[:300])
            elif stderr.count(first) != 1:
                problems.append("testcase_run.sh's log quotes the message %d times" % stderr.count(first))
        elif stderr:
            problems.append("testcase_run.sh's log: %r" % stderr[:300])
        if stdout:
            problems.append("testcase_run.sh's standard output: %r" % stdout[:300])
        if read(os.path.join(passdir, "program.out")) != output:
            problems.append("program.out is not what the team wrote")
        report(name, problems, "%s, judgemessage.txt: %s" % (got, first))

    ended = time.monotonic()
    print("DOMjudge: %.1f s (%.1f s to set up the judgehost, %.1f s judging)" % (ended - started, prepared - started,
                                                                                ended - prepared))
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
