#!/usr/bin/env python3
"""The CMS lane: mstcheck-cms as a task's checker manager, run in isolate
and read by CMS's own code.

  run.py --build BUILD --work WORK          (as root: isolate needs it)

isolate 2.6 and the isolate commit that CMS 1.5.1 pins are each built in
WORK with a copy of their own default.cf, changed only where this machine
needs it (see isolate_config). CMS 1.5.1 and CMS main are unpacked beside
them. Three groups of rows:

  box          BUILD/mstcheck-cms as "checker" in a box, by the command
               line of CMS's trusted checker step (TRUSTED_OPTIONS), for
               each isolate; its standard output and error are read by
               extract_outcome_and_text of CMS 1.5.1 and of CMS main.
  checker_step CMS 1.5.1's own checker_step, trusted_step and
               IsolateSandbox, which build the isolate command line
               themselves (compared with TRUSTED_OPTIONS once a build),
               for each isolate. CMS main's sandbox always asks isolate
               for cgroups (--cg), which this machine lacks: of CMS main
               only the reading of the checker's output runs.
  sanitized    every line that the adapters write, got by running them on
               every kind of verdict and judge failure, passes CMS main's
               _sanitize_message.

CMS's modules are loaded from their files unchanged. What they import
beyond them is stood in for: the packages' __init__ files (which pull in
the database, the web servers and the locale layer) by bare packages,
gevent by the standard library's subprocess (IsolateSandbox uses gevent
only for it), cms.util.rmtree by shutil.rmtree, cms.log by a no-op, and the
file cacher (the database) by a dict of the task's files. CMS 1.5.1's
configuration is its own cms/conf.py reading a copy of its
config/cms.conf.sample in WORK (see cms_config).
"""
import contextlib
import hashlib
import importlib
import logging
import os
import resource
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import types

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, TESTS)
sys.path.insert(0, os.path.join(TESTS, "adapters"))
sys.path.insert(0, os.path.dirname(HERE))
import harness  # noqa: E402
import run_adapters  # noqa: E402
import sources  # noqa: E402
from run_adapters import MISSING, RANGE_STOP, STOP, UNOPENABLE, UNREACHED, matches  # noqa: E402

DEBIAN = "gcc make libcap-dev libseccomp-dev"
ISOLATES = ("isolate", "isolate-cms")
BOX_ID = 0

# CMS's trusted checker step, as /work/shared/judges/README.md gives it.
# CMS itself adds --box-id and --meta (which the box rows take too: a box
# and the run's status are needed), and maps /etc/alternatives where it
# exists (see cms_command_line).
TRUSTED_OPTIONS = ["--chdir=/tmp", "--dir=/tmp=HOME:rw", "--full-env", "--env=HOME=/tmp", "--mem=4194304",
                   "--processes=1000", "--time=10", "--wall-time=21", "--stdout=/tmp/trusted_stdout_0.txt",
                   "--stderr=/tmp/trusted_stderr_0.txt", "--run"]
CHECKER_ARGS = ["./checker", "input.txt", "correct_output.txt", "user_output.txt"]
SAME_FILE_ARGS = ["./checker", "input.txt", "correct_output.txt", "correct_output.txt"]

EXAMPLE_IN = run_adapters.EXAMPLE_IN
EXAMPLE_ANS = run_adapters.EXAMPLE_ANS
NOT_A_FLOAT = "Outcome is not a float."


def table_row(name):
    for entry in run_adapters.TABLE:
        if entry[0] == name:
            return run_adapters.Row(*entry)
    raise KeyError(name)


REFERENCE_FAULTS = [run_adapters.table_row(entry) for entry in harness.table_rows(run_adapters.REFERENCE_FAULTS)]


def reference_fault(name):
    return next(case for case in REFERENCE_FAULTS if case.name == "reference-faults/" + name)


row = run_adapters.Row
JURY_NAMES_EDGE_8386561 = row("jury-answer-names-edge-8386561", {"ans": b"8386561\n"}, "failure",
                              RANGE_STOP + "...")
# (row, the contestant output is the correct output's own file)
BOX_CASES = [(table_row(name), False) for name in
             ("accepted", "cost", "count", "invalid-edge", "point-not-joined", "read-error")]
# The minimum tree against a reference that is no spanning tree, and against
# a heavier one.
BOX_CASES += [(reference_fault(name), False) for name in ("empty", "lighter-than-reference")]
BOX_CASES += [(JURY_NAMES_EDGE_8386561, False),
              (row("output-is-the-correct-output", {}, "accepted", "Все гаразд (accepted)"), True)]

# Every verdict at its extremes and every judge failure an adapter can be
# made to give from outside: each line is got by running the adapters.
CHAIN_4096 = b"4096 4095\n" + b"".join(b"%d %d 0\n" % (k, k + 1) for k in range(1, 4095)) + b"1 2 0\n"
EDGES_1_TO_4095 = b"".join(b"%d\n" % k for k in range(1, 4096))
# A cost is judged only when as many edges are listed as the task has points
# less one, at most 4095, each of cost 2^31 - 1 at most: the largest cost a
# message can show. The reference is one of two chains through every point,
# edges 1 .. 4095 at the largest cost or the rest at 0, and the listing an
# edge of the other chain over and over, which joins two points alone: the
# checker's test of the reference, a spanning tree that no listing joining
# every point undercuts, lets the cost verdict stand.
CHAINS_OF_MAX_COST_AND_0 = (b"4096 8190\n" + b"".join(b"%d %d 2147483647\n" % (k, k + 1) for k in range(1, 4096)) +
                            b"".join(b"%d %d 0\n" % (k, k + 1) for k in range(1, 4096)))
CHAIN_OF_MAX_COST = EDGES_1_TO_4095
CHAIN_OF_0 = b"".join(b"%d\n" % k for k in range(4096, 8191))
MAX_COST = 4095 * 2147483647
EXTREMES = [
    row("edge-most-negative", {"out": b"-2147483648\n"}, "wrong",
        "неприпустимий номер ребра -2147483648 (edge number -2147483648 is not one of the task's edges 1 .. 3)"),
    row("edge-largest", {"out": b"2147483647\n"}, "wrong",
        "неприпустимий номер ребра 2147483647 (edge number 2147483647 is not one of the task's edges 1 .. 3)"),
    row("edge-hexadecimal-minus-one", {"out": b"$FFFFFFFF\n"}, "wrong",
        "неприпустимий номер ребра -1 (edge number -1 is not one of the task's edges 1 .. 3)"),
    row("edge-in-a-task-without-edges", {"in": b"3 0\n", "out": b"1\n", "ans": b""}, "wrong",
        "неприпустимий номер ребра 1 (edge number 1 is listed, and the task has no edges)"),
    row("count-expected-most-negative", {"in": b"-2147483647 0\n", "out": b"", "ans": b""}, "wrong",
        "Кількість ребер 0 відмінна від -2147483648 (edges listed: 0, expected: -2147483648, one less than "
        "the points)"),
    row("cost-listed-largest", {"in": CHAINS_OF_MAX_COST_AND_0, "out": b"1\n" * 4095, "ans": CHAIN_OF_0}, "wrong",
        "Сума витрат %d відмінна від очікуваної 0 (the listed edges cost %d, the reference costs 0)"
        % (MAX_COST, MAX_COST)),
    row("cost-reference-largest", {"in": CHAINS_OF_MAX_COST_AND_0, "out": b"4096\n" * 4095, "ans": CHAIN_OF_MAX_COST},
        "wrong",
        "Сума витрат 0 відмінна від очікуваної %d (the listed edges cost 0, the reference costs %d)"
        % (MAX_COST, MAX_COST)),
    row("point-4096-not-reached", {"in": CHAIN_4096, "out": EDGES_1_TO_4095, "ans": EDGES_1_TO_4095}, "wrong",
        "Пункт 4096 недосяжний (point 4096 " + UNREACHED + ")"),
    JURY_NAMES_EDGE_8386561,
    row("stop-int-overflow", {"in": b"-2147483648 0\n", "out": b"", "ans": b""}, "failure",
        STOP + "EIntOverflow : Arithmetic overflow (bad jury data: ..."),
]
# The edge table of the largest task within 40 MiB of address space. More
# points than the streaming pass can judge: the table pass reads the task,
# and takes the table.
OUT_OF_MEMORY = (row("stop-out-of-memory", {"in": b"5000 8386560\n", "out": b"1\n", "ans": b""}, "failure",
                     STOP + "EOutOfMemory : Out of memory (the edge table does not fit in the memory the judge "
                     "gives); diagnostic: An unhandled exception occurred at $..."), 40 << 20)


def prefix_of(message):
    """What a message holds: a message ending in "..." is a prefix."""
    return message[:-3] if message.endswith("...") else message


def skip_reason():
    if os.geteuid() != 0:
        return "isolate runs its boxes only for root"
    for tool in ("gcc", "make"):
        if shutil.which(tool) is None:
            return "no %s" % tool
    probe = subprocess.run(["gcc", "-E", "-x", "c", "-", "-o", os.devnull], input=b"#include <sys/capability.h>\n"
                           b"#include <seccomp.h>\n", capture_output=True)
    if probe.returncode != 0:
        return "isolate's headers are missing: " + probe.stderr.decode(errors="replace").strip().splitlines()[0]
    return None


# isolate: built once in WORK, reused while its configuration stays the same.

def isolate_config(tree, work):
    """The tree's default.cf, copied into WORK with the lines this machine
    needs changed: the boxes and locks live in WORK instead of /var/local
    and /run, and isolate 2.6's UID block is the fixed one its file offers
    (first_uid 60000), as there is no user "isolate" in /etc/subuid here."""
    if not os.path.exists(os.path.join(tree, "default.cf")):
        subprocess.run(["make", "-C", tree, "default.cf"], check=True, capture_output=True)
    with open(os.path.join(tree, "default.cf"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    top = os.path.basename(tree)
    wanted = {"box_root": "box_root = %s" % os.path.join(work, top + "-boxes"),
              "lock_root": "lock_root = %s" % os.path.join(work, top + "-locks"),
              "subid_user": "# subid_user = isolate",
              "# first_uid": "first_uid = 60000", "# first_gid": "first_gid = 60000",
              "# num_boxes": "num_boxes = 1000"}
    changed = set()
    for i, line in enumerate(lines):
        key = line.split(" =")[0]
        if key in wanted and " = " in line:
            lines[i] = wanted[key]
            changed.add(key)
    needed = {"box_root", "lock_root"}
    if "subid_user" in changed:
        needed |= {"# first_uid", "# first_gid", "# num_boxes"}
    if not needed <= changed:
        raise RuntimeError("%s/default.cf has no line for %s" % (tree, sorted(needed - changed)))
    return "\n".join(lines) + "\n"


def built_isolate(name, work):
    """The isolate program of NAME, built with its configuration in WORK;
    (path, seconds spent building, 0 when reused)."""
    started = time.monotonic()
    tree = sources.unpacked(name, work)
    config = isolate_config(tree, work)
    config_path = os.path.join(work, os.path.basename(tree) + ".cf")
    stamp = os.path.join(work, os.path.basename(tree) + ".built")
    program = os.path.join(tree, "isolate")
    wanted_stamp = config_path + "\n" + config
    if os.path.exists(program) and os.path.exists(stamp) and open(stamp, encoding="utf-8").read() == wanted_stamp:
        return program, 0.0
    with open(config_path, "w", encoding="utf-8") as f:
        f.write(config)
    # The configuration's path is compiled into config.o.
    for stale in (stamp, os.path.join(tree, "config.o")):
        if os.path.exists(stale):
            os.remove(stale)
    done = subprocess.run(["make", "-C", tree, "isolate", "CONFIG=" + config_path], capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError("building %s failed:\n%s" % (name, done.stdout[-3000:] + done.stderr[-3000:]))
    with open(stamp, "w", encoding="utf-8") as f:
        f.write(wanted_stamp)
    return program, time.monotonic() - started


# CMS's own modules.

def cms_config(top, work):
    """CMS 1.5.1's config/cms.conf.sample with temp_dir in WORK (the
    sandboxes' folders) and use_cgroups off, which the sample does not name
    and whose default is on: this machine has no cgroup v2 memory
    controller."""
    with open(os.path.join(top, "config", "cms.conf.sample"), encoding="utf-8") as f:
        text = f.read()
    temp_dir = os.path.join(work, "cms-sandboxes")
    os.makedirs(temp_dir, exist_ok=True)
    line = '"temp_dir": "/tmp",'
    if text.count(line) != 1:
        raise RuntimeError("cms.conf.sample has no line %s" % line)
    text = text.replace(line, '"temp_dir": "%s",\n\n    "use_cgroups": false,' % temp_dir)
    path = os.path.join(work, "cms.conf")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def bare_package(name, path=None):
    module = types.ModuleType(name)
    if path is not None:
        module.__path__ = [path]
    sys.modules[name] = module
    return module


def load_cms(top, work, version):
    """CMS's trusted.py (and with it Sandbox.py, utils.py, stats.py,
    evaluation.py) from the tree TOP, as modules of their own."""
    for name in [n for n in sys.modules if n.split(".")[0] in ("cms", "cmscommon", "gevent")]:
        del sys.modules[name]
    sys.path.insert(0, top)
    try:
        cms = bare_package("cms", os.path.join(top, "cms"))
        bare_package("cms.grading", os.path.join(top, "cms", "grading"))
        bare_package("cms.grading.steps", os.path.join(top, "cms", "grading", "steps"))
        bare_package("cms.log").set_detailed_logs = lambda detailed: None
        cms.rmtree = shutil.rmtree
        if version == "1.5.1":
            bare_package("gevent").subprocess = subprocess
            saved = os.environ.get("CMS_CONFIG")
            os.environ["CMS_CONFIG"] = cms_config(top, work)
            try:
                cms.config = importlib.import_module("cms.conf").config
            finally:
                if saved is None:
                    del os.environ["CMS_CONFIG"]
                else:
                    os.environ["CMS_CONFIG"] = saved
        else:
            # Only the reading of the output runs, which reads no
            # configuration; FileCacher is only named in annotations.
            cms.config = None
            bare_package("cms.db", os.path.join(top, "cms", "db"))
            bare_package("cms.db.filecacher").FileCacher = type("FileCacher", (), {})
        trusted = importlib.import_module("cms.grading.steps.trusted")
        sandbox = importlib.import_module("cms.grading.Sandbox")
    finally:
        sys.path.remove(top)
    return types.SimpleNamespace(trusted=trusted, sandbox=sandbox)


class Records(logging.Handler):
    """CMS's log records, kept for the rows instead of printed."""

    def __init__(self):
        super().__init__(logging.DEBUG)
        self.messages = []

    def emit(self, record):
        self.messages.append((record.levelno, record.getMessage()))

    def errors(self):
        return [m for level, m in self.messages if level >= logging.WARNING]


class Outputs:
    """The two files of a run, as extract_outcome_and_text reads them from
    a sandbox (SandboxBase.get_file_text opens them the same way)."""

    def __init__(self, home, stdout_file, stderr_file):
        self.home, self.stdout_file, self.stderr_file = home, stdout_file, stderr_file

    def get_file_text(self, path):
        return open(os.path.join(self.home, path), "rt", encoding="utf-8")


def extracted(cms, sandbox):
    """extract_outcome_and_text's result, or its ValueError's text."""
    try:
        return cms.trusted.extract_outcome_and_text(sandbox)
    except ValueError as e:
        return "ValueError: %s" % e


def check_extracted(versions, sandbox, case, problems):
    """Both CMS versions read the outcome and text that the row wants; a
    judge failure is a ValueError, after main's sanitizing of the text."""
    for label, cms in versions.items():
        got = extracted(cms, sandbox)
        if case.outcome == "failure":
            wanted = "ValueError: " + NOT_A_FLOAT
            if got != wanted:
                problems.append("CMS %s extract_outcome_and_text: %r, expected %r" % (label, got, wanted))
            continue
        score = 1.0 if case.outcome == "accepted" else 0.0
        extra = (None,) if label == "main" else ()
        if not (isinstance(got, tuple) and got[0] == score and len(got[1]) == 1 and matches(got[1][0], case.message)
                and got[2:] == extra):
            problems.append("CMS %s extract_outcome_and_text: %r, expected (%r, [%r])%s"
                            % (label, got, score, case.message, " and None" if extra else ""))


def lay_out_task(case, home, same_file):
    files = {"input.txt": case.files.get("in", EXAMPLE_IN),
             "correct_output.txt": case.files.get("ans", EXAMPLE_ANS)}
    if not same_file:
        files["user_output.txt"] = case.files.get("out", b"2 1\n")
    for name, content in files.items():
        with open(os.path.join(home, name), "wb") as f:
            f.write(content)
        os.chmod(os.path.join(home, name), 0o644)


def isolate_run(isolate, args):
    return subprocess.run([isolate, "--box-id=%d" % BOX_ID] + args, capture_output=True, text=True)


def read_meta(path):
    meta = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition(":")
                meta[key] = value
    return meta


def box_row(isolate, checker, versions, case, same_file, run_dir):
    """The checker in a box by TRUSTED_OPTIONS, as CMS's sandbox lays it
    out: a home folder mapped to /tmp, open to the box's user."""
    problems = []
    shutil.rmtree(run_dir, ignore_errors=True)
    home = os.path.join(run_dir, "home")
    os.makedirs(home)
    os.chmod(home, 0o777)
    shutil.copy(checker, os.path.join(home, "checker"))
    os.chmod(os.path.join(home, "checker"), 0o755)
    lay_out_task(case, home, same_file)
    meta_path = os.path.join(run_dir, "run.log.0")
    options = [o.replace("HOME", home) if o.startswith("--dir=") else o for o in TRUSTED_OPTIONS]
    isolate_run(isolate, ["--cleanup"])
    init = isolate_run(isolate, ["--init"])
    if init.returncode != 0:
        return ["isolate --init: status %d: %s" % (init.returncode, init.stderr.strip())]
    try:
        done = isolate_run(isolate, options[:-1] + ["--meta=" + meta_path, "--run", "--"] +
                           (SAME_FILE_ARGS if same_file else CHECKER_ARGS))
    finally:
        isolate_run(isolate, ["--cleanup"])
    meta = read_meta(meta_path)
    failure = case.outcome == "failure"
    if done.returncode != (1 if failure else 0) or (failure and (meta.get("status"), meta.get("exitcode")) !=
                                                    ("RE", "1")):
        problems.append("isolate status %d, meta %s, expected %s; isolate said: %s"
                        % (done.returncode, meta, "RE and exit code 1" if failure else "a clean exit",
                           done.stderr.strip()))
    with open(os.path.join(home, "trusted_stdout_0.txt"), "rb") as f:
        stdout = f.read()
    with open(os.path.join(home, "trusted_stderr_0.txt"), "rb") as f:
        stderr = f.read()
    if stdout != run_adapters.CMS_SCORES[case.outcome]:
        problems.append("standard output %r, expected %r" % (stdout[:200], run_adapters.CMS_SCORES[case.outcome]))
    run_adapters.check_line("standard error", stderr, case.message, problems)
    check_extracted(versions, Outputs(home, "trusted_stdout_0.txt", "trusted_stderr_0.txt"), case, problems)
    return problems


class FileCacher:
    """The task's files by digest: what CMS's database would serve."""
    service = None

    def __init__(self):
        self.files = {}

    def put(self, data):
        digest = hashlib.sha1(data).hexdigest()
        self.files[digest] = data
        return digest

    def get_file_to_fobj(self, digest, fobj):
        fobj.write(self.files[digest])


def cms_command_line(sandbox, problems):
    """The isolate command line CMS logged for its run, against
    TRUSTED_OPTIONS: the same options, in another order, plus CMS's
    --box-id, --meta and mapped system folders."""
    with open(sandbox.cmd_file, encoding="utf-8") as f:
        args = shlex.split(f.read().splitlines()[-1])[1:]
    split = args.index("--")
    options, command = args[:split], args[split + 1:]
    wanted = [o.replace("HOME", sandbox._home) if o.startswith("--dir=") else o for o in TRUSTED_OPTIONS]
    extras = [o for o in options if o.startswith(("--box-id=", "--meta=")) or
              (o.startswith("--dir=/etc/") and o.split("=")[1] == o.split("=")[2].split(":")[0])]
    if sorted(o for o in options if o not in extras) != sorted(wanted) or command != CHECKER_ARGS:
        problems.append("CMS ran %s, expected the options %s and then -- %s" % (args, wanted, CHECKER_ARGS))
    return extras


def checker_said(sandbox):
    try:
        return sandbox.get_file_to_string(sandbox.stderr_file).decode("utf-8", "replace")
    except OSError as e:
        return "(%s)" % e


@contextlib.contextmanager
def standard_output_to(path):
    """isolate --init prints the box's folder, and IsolateSandbox lets it
    through to standard output: it goes to PATH, not between the rows."""
    sys.stdout.flush()
    saved = os.dup(1)
    with open(path, "ab") as f:
        os.dup2(f.fileno(), 1)
    try:
        yield
    finally:
        sys.stdout.flush()
        os.dup2(saved, 1)
        os.close(saved)


def checker_step_row(isolate, checker, versions, case, same_file, records, init_log, show_extras):
    """CMS 1.5.1's checker_step in its own IsolateSandbox, the contestant
    output put in as its eval_output puts it."""
    problems = []
    cms = versions["1.5.1"]
    cacher = FileCacher()
    saved_path = os.environ["PATH"]
    # IsolateSandbox finds isolate on the PATH when no setuid copy is
    # beside it, as on a judge where isolate is installed.
    os.environ["PATH"] = os.path.dirname(isolate) + os.pathsep + saved_path
    try:
        with standard_output_to(init_log):
            sandbox = cms.sandbox.IsolateSandbox(cacher, name="check")
        try:
            if not same_file:
                sandbox.create_file_from_storage("user_output.txt", cacher.put(case.files.get("out", b"2 1\n")))
            del records.messages[:]
            result = cms.trusted.checker_step(
                sandbox, cacher.put(open(checker, "rb").read()), cacher.put(case.files.get("in", EXAMPLE_IN)),
                cacher.put(case.files.get("ans", EXAMPLE_ANS)),
                cms.trusted.CHECKER_CORRECT_OUTPUT_FILENAME if same_file else "user_output.txt")
            extras = [] if same_file else cms_command_line(sandbox, problems)
            if show_extras:
                print("     CMS adds to the command line: %s" % " ".join(extras))
            if case.outcome == "failure":
                if result != (False, None, None):
                    problems.append("checker_step: %r, expected (False, None, None)" % (result,))
                if not any("Trusted step ended with status 'nonzero return'" in m for m in records.errors()):
                    problems.append("CMS logged %s, no nonzero return of the trusted step" % records.errors())
                said = checker_said(sandbox)
                if not matches(said[:-1], case.message):
                    problems.append("the checker's standard error: %r, expected %r" % (said, case.message))
                print("     CMS 1.5.1 on %s: checker_step %r, logged %s"
                      % (case.name, result, " / ".join(records.errors())))
            else:
                score = 1.0 if case.outcome == "accepted" else 0.0
                if not (result[:2] == (True, score) and len(result[2]) == 1 and matches(result[2][0], case.message)):
                    problems.append("checker_step: %r, expected (True, %r, [%r]); CMS logged %s; the checker's "
                                    "standard error: %r" % (result, score, case.message, records.errors(),
                                                            checker_said(sandbox)))
            check_extracted({"main": versions["main"]}, sandbox, case, problems)
        finally:
            sandbox.cleanup(delete=True)
    finally:
        os.environ["PATH"] = saved_path
    return problems


# Every line of every adapter's channels, through CMS main's _sanitize_message.

def run_adapter(build, adapter, args, cwd, stdin=subprocess.DEVNULL, limit=None):
    """(adapter, channel, bytes) of standard output and standard error."""
    limits = (lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))) if limit else None
    program = os.path.join(build, "mstcheck-" + adapter).encode()
    done = subprocess.run([program] + [a if isinstance(a, bytes) else a.encode() for a in args], cwd=cwd,
                          stdin=stdin, capture_output=True, preexec_fn=limits, timeout=run_adapters.TIME_LIMIT)
    return [(adapter, "standard output", done.stdout), (adapter, "standard error", done.stderr)]


def adapter_lines(build, case, scratch, limit=None):
    """What the three adapters wrote on CASE, on every channel, laid out as
    each judge lays it out: (adapter, channel, bytes)."""
    found = []
    for adapter, args in (("cms", ["in", "ans", "out"]), ("testlib", ["in", "out", "ans", "../judge/result.txt"]),
                          ("testlib", ["in", "out", "ans", "../judge/result.xml", "-appes"]),
                          ("kattis", ["in", "ans", "../feedback"])):
        if adapter == "kattis" and case.files.get("out") in (MISSING, UNOPENABLE):
            continue
        folder = tempfile.mkdtemp(dir=scratch)
        run_dir, judge, feedback = (os.path.join(folder, d) for d in ("run", "judge", "feedback"))
        for d in (run_dir, judge, feedback):
            os.mkdir(d)
        run_adapters.lay_out(case.files, run_dir, "posix", False)
        with contextlib.ExitStack() as stack:
            stdin = stack.enter_context(open(os.path.join(run_dir, "out"), "rb")) if adapter == "kattis" \
                else subprocess.DEVNULL
            found += run_adapter(build, adapter, args, run_dir, stdin, limit)
        for kept in (judge, feedback):
            for name in os.listdir(kept):
                with open(os.path.join(kept, name), "rb") as f:
                    found.append((adapter, name, f.read()))
    return found


def sanitized_row(main, found, message):
    """Each line passes _sanitize_message unchanged, and MESSAGE (a prefix
    when it ends in "...") is on a line of every adapter: no adapter's
    message went unchecked."""
    problems = []
    wanted = prefix_of(message)
    unseen = {adapter for adapter, _, _ in found}
    for adapter, channel, data in found:
        for line in data.split(b"\n")[:-1] if data.endswith(b"\n") else data.split(b"\n"):
            if wanted.encode() in line or run_adapters.xml_escape(wanted).encode() in line:
                unseen.discard(adapter)
            try:
                text = line.decode("utf-8").strip()
            except UnicodeDecodeError:
                problems.append("%s %s: not UTF-8: %r" % (adapter, channel, line[:300]))
                continue
            try:
                if main.trusted._sanitize_message(text) != text:
                    problems.append("%s %s: changed by _sanitize_message: %r" % (adapter, channel, text[:300]))
            except ValueError as e:
                problems.append("%s %s: %s: %r" % (adapter, channel, e, text[:300]))
    for adapter in sorted(unseen):
        problems.append("%s wrote no line with %r: %s" % (adapter, wanted, [(c, d[:200]) for a, c, d in found
                                                                           if a == adapter]))
    return problems


def sanitized_rows(build, main, scratch, tally):
    cases = [(run_adapters.Row(*entry), None) for entry in run_adapters.TABLE] + [(c, None) for c in EXTREMES]
    cases += [(c, None) for c in REFERENCE_FAULTS]
    cases.append(OUT_OF_MEMORY)
    for case, limit in cases:
        tally.record("sanitized %s" % case.name,
                     sanitized_row(main, adapter_lines(build, case, scratch, limit), case.message))
    for adapter in ("cms", "testlib", "kattis"):
        tally.record("sanitized %s usage" % adapter, sanitized_row(
            main, run_adapter(build, adapter, [], scratch), "usage: mstcheck-%s " % adapter))
    # The message quotes a name that is too long: a plain one, and ones with
    # what CMS refuses: a control character (main), U+0085, which is UTF-8
    # (main), and a byte that is no UTF-8 (1.5.1 and main).
    for label, inside in (("plain", b"n"), ("with-a-control-character", b"\x01"), ("with-U+0085", b"\xc2\x85"),
                          ("with-a-byte-that-is-no-utf-8", b"\xff")):
        name = b"n" * 250 + inside + b"n" * 9
        found = []
        for adapter, args in (("cms", [name, "ans", "out"]), ("testlib", [name, "out", "ans"]),
                              ("kattis", [name, "ans", "../feedback"])):
            found += run_adapter(build, adapter, args, scratch)
        tally.record("sanitized name-longer-than-254-bytes-%s" % label,
                     sanitized_row(main, found, "a file name is longer than 254 bytes: nnnnnnnn"))
    # The judge's own file that cannot be written.
    run_dir = os.path.join(scratch, "unwritable", "run")
    os.makedirs(run_dir)
    run_adapters.lay_out({}, run_dir, "posix", False)
    found = []
    for adapter, args in (("testlib", ["in", "out", "ans", "../nowhere/result.xml", "-appes"]),
                          ("kattis", ["in", "ans", "../nowhere"])):
        with open(os.path.join(run_dir, "out"), "rb") as stdin:
            found += run_adapter(build, adapter, args, run_dir, stdin)
    tally.record("sanitized judge-file-not-writable", sanitized_row(main, found, "../nowhere/"))


def main():
    build, work = sources.build_and_work(__doc__)
    checker = os.path.join(build, "mstcheck-cms")
    reason = skip_reason()
    if reason:
        print("Skipping the CMS lane: %s (Debian: %s)" % (reason, DEBIAN))
        return harness.LANE_SKIP_STATUS
    missing = [a for a in ("cms", "testlib", "kattis") if not os.path.exists(os.path.join(build, "mstcheck-" + a))]
    if missing:
        print("FAIL %s: no mstcheck-%s there" % (build, ", mstcheck-".join(missing)))
        return 1
    started = time.monotonic()
    os.makedirs(work, exist_ok=True)
    isolates = {}
    for name in ISOLATES:
        isolates[name], seconds = built_isolate(name, work)
        print("     %s: %s" % (os.path.basename(os.path.dirname(isolates[name])),
                               "built in %.1f s" % seconds if seconds else "reused"))
    init_log = os.path.join(work, "isolate-init.log")
    open(init_log, "w").close()
    records = Records()
    logger = logging.getLogger("cms")
    logger.addHandler(records)
    logger.setLevel(logging.DEBUG)
    logger.propagate = False
    versions = {"1.5.1": load_cms(sources.unpacked("cms", work), work, "1.5.1"),
                "main": load_cms(sources.unpacked("cms-main", work), work, "main")}
    ready = time.monotonic()
    tally = harness.Tally()
    for name, isolate in isolates.items():
        label = os.path.basename(os.path.dirname(isolate))
        for case, same_file in BOX_CASES:
            tally.record("box %s %s" % (label, case.name),
                         box_row(isolate, checker, versions, case, same_file,
                                 os.path.join(work, "box-runs", label, case.name)))
        for i, (case, same_file) in enumerate(BOX_CASES):
            tally.record("checker_step %s %s" % (label, case.name),
                         checker_step_row(isolate, checker, versions, case, same_file, records, init_log, i == 0))
    with tempfile.TemporaryDirectory(prefix="sanitized-", dir=work) as scratch:
        sanitized_rows(build, versions["main"], scratch, tally)
    print("     isolates and CMS ready in %.1f s, rows in %.1f s" % (ready - started, time.monotonic() - ready))
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
