#!/usr/bin/env python3
"""The testlib adapter inside DMOJ's judge, and every adapter against DMOJ's
list of allowed system calls.

  run.py --build BUILD --work WORK

1. DMOJ judge-server, unpacked from its pinned release into WORK and built
   there (its ptrace sandbox cptbox is a C extension), judges submissions with
   its own command line judge, dmoj.cli, unchanged. Each problem's checker is
   BUILD/single/mstcheck-testlib.cpp as a bridged checker of type testlib,
   which DMOJ compiles itself, as CPP17 and as CPP20, and runs under cptbox.
   The problems come in two configurations: DMOJ's stock command line, where
   the contestant sees no message, and one that passes /dev/stdout as the
   adapter's result file, where DMOJ shows the adapter's message (DMOJ takes
   a bridged checker's feedback from its standard output). Every submission
   prints a fixed output to the example task; the accepted one is also
   judged against broken reference answers (bad jury data, an empty answer,
   a tree heavier than the minimum), each DMOJ's internal error. Each
   result, DMOJ's status and the feedback it shows, is read from what
   dmoj.cli prints.
2. Every adapter, static and compiled from its single source, runs under
   strace over a handful of cases; the system calls it makes are held to the
   ones DMOJ allows on x86-64 Linux, read from DMOJ's own source
   (dmoj/cptbox/isolate.py and the C++ executors' additions).

Exit status 0 when every check passed, 1 otherwise, MSTCHECK_SKIP_STATUS (77)
when a tool is missing. DMOJ needs Debian's own python3 and its packages; the
pylru module it imports is not packaged, and pylru.py beside this file stands
in for it.
"""
import ast
import concurrent.futures
import glob
import os
import re
import runpy
import shutil
import subprocess
import sys
import time
import types

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
sys.dont_write_bytecode = True  # nothing written beside the sources
import harness  # noqa: E402
import sources  # noqa: E402
PYTHON = "/usr/bin/python3"  # Debian's, the one that has the packages DMOJ uses
PACKAGES = ("python3 cython3 python3-dev libseccomp-dev python3-yaml python3-termcolor python3-pygments "
            "python3-setproctitle python3-watchdog gcc g++ strace linux-libc-dev")
UNISTD = "/usr/include/x86_64-linux-gnu/asm/unistd_64.h"

TASK = "3 3\n1 2 5\n2 3 4\n1 3 7\n"
ANSWER = "1 2\n"
# Reference answers that the accepted output is judged against, each the
# jury's to mend: bad jury data, no spanning tree, a tree heavier than the
# minimum. The name, the suffix of its problem, the answer.
BROKEN_ANSWERS = {"bad jury": ("badjury", "8386561\n"), "empty ref": ("emptyref", ""),
                  "heavy ref": ("heavyref", "1 3\n")}
OUTPUTS = {"accepted": "2 1\n", "cost": "1 3\n", "count": "3\n", "edge": "1 4\n", "malformed": "2 x\n"}
# The start of the adapter's message for each output: the checker's verdict.
VERDICTS = {
    "accepted": "Все гаразд",
    "cost": "Сума витрат 12 відмінна від очікуваної 9",
    "count": "Кількість ребер 1 відмінна від 2",
    "edge": "неприпустимий номер ребра 4",
    "malformed": "помилка зчитування вихідного файлу",
    "bad jury": "the checker stopped without a verdict (status 217): ERangeError : Range check error (",
    "empty ref": "the checker stopped without a verdict (status 217): EReferenceError : Reference answer is no "
                 "spanning tree: its edge number 1 of 2 is 0 or missing, not an edge 1 .. 3 (the jury's reference "
                 "answer is wrong, not the contestant: mend it",
    "heavy ref": "the checker stopped without a verdict (status 217): EReferenceError : Reference answer is no "
                 "minimum spanning tree: the listed edges join every point at cost 9, less than its cost 12 (the "
                 "jury's reference answer is wrong, not the contestant: mend it",
}
# DMOJ's status for each output; the malformed one is testlib's presentation
# error, which DMOJ counts as a wrong answer; a broken reference is an
# internal error.
STATUSES = {"accepted": "AC", "cost": "WA", "count": "WA", "edge": "WA", "malformed": "WA"}
STATUSES.update((name, "IE") for name in BROKEN_ANSWERS)
# DMOJ's own command line for a testlib checker is these three; the fourth
# is the adapter's result file, here its own standard output.
MESSAGE_ARGS = "{input_file} {output_file} {answer_file} /dev/stdout"
LANGUAGES = ("CPP17", "CPP20")
IE_PREFIX = "checker failed assertion with message "

TALLY = harness.Tally()
report = TALLY.verdict


def missing_tools():
    missing = []
    if not os.access(PYTHON, os.X_OK):
        return [PYTHON]
    probe = ("import sysconfig, os\n"
             "for m in ('Cython', 'yaml', 'termcolor', 'pygments', 'setproctitle', 'watchdog'):\n"
             "    try:\n"
             "        __import__(m)\n"
             "    except ImportError:\n"
             "        print(m)\n"
             "os.path.exists(os.path.join(sysconfig.get_paths()['include'], 'Python.h')) or print('Python.h')\n")
    missing += subprocess.run([PYTHON, "-c", probe], capture_output=True, text=True).stdout.split()
    missing += [tool for tool in ("gcc", "g++", "strace") if not shutil.which(tool)]
    missing += [h for h in ("/usr/include/seccomp.h", UNISTD) if not os.path.exists(h)]
    return missing


def built_dmoj(work):
    top = sources.unpacked("dmoj", work)
    products = ["dmoj/cptbox/_cptbox.*.so", "dmoj/checkers/_checker.*.so", "dmoj/utils/setbufsize.so"]
    if all(glob.glob(os.path.join(top, p)) for p in products):
        print("DMOJ: built already, in " + top)
        return top
    started = time.monotonic()
    env = dict(os.environ, DMOJ_PARALLEL="8")
    built = subprocess.run([PYTHON, "setup.py", "build_ext", "--inplace"], cwd=top, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if built.returncode != 0:
        print(built.stdout[-3000:])
        report(False, "DMOJ's build (python3 setup.py build_ext --inplace) failed")
        return None
    print("DMOJ: built in %.1f s" % (time.monotonic() - started))
    return top


# --- DMOJ judging ---------------------------------------------------------

def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def lay_problem(root, problem, checker, lang, answer, args=None):
    folder = os.path.join(root, problem)
    write(os.path.join(folder, "example.in"), TASK)
    write(os.path.join(folder, "example.ans"), answer)
    shutil.copyfile(checker, os.path.join(folder, "checker.cpp"))
    config = ("test_cases:\n- {in: example.in, out: example.ans, points: 1}\n"
              "checker:\n  name: bridged\n  args:\n    files: checker.cpp\n    lang: %s\n    type: testlib\n" % lang)
    if args:
        config += "    args_format_string: '%s'\n" % args
    write(os.path.join(folder, "init.yml"), config)
    return config


def submission(folder, name, output):
    path = os.path.join(folder, name + ".c")
    text = output.encode("unicode_escape").decode("ascii")
    write(path, '#include <stdio.h>\nint main(void) { fputs("%s", stdout); return 0; }\n' % text)
    return path


CASE_LINE = re.compile(r"^\s*Test case +1 +(\S+) +\[[^\]]*\] ?(?:\((.*)\) )?", re.M)
INTERNAL = re.compile(r"dmoj\.error\.InternalError: (.*)", re.S)
# A checker that does not compile is an internal error too; DMOJ logs the compiler's output.
COMPILE_ERROR = re.compile(r"dmoj\.error\.CompileError: (.*)")
ANSI = re.compile(r"\x1b\[[0-9;]*[mK]")


def judged(top, work, problem, source):
    """DMOJ's result of SOURCE on PROBLEM's one test: (status, feedback, what it printed)."""
    env = dict(os.environ, PYTHONPATH=HERE + os.pathsep + top, PYTHONUNBUFFERED="1",
               PYTHONPYCACHEPREFIX=os.path.join(work, "pycache"), TMPDIR=os.path.join(work, "tmp"))
    command = [PYTHON, "-m", "dmoj.cli", "-c", os.path.join(work, "config.yml"), "--no-ansi",
               "--history", os.path.join(work, "cli-history"), "-e", "C,CPP17,CPP20", "submit", problem, "C", source]
    run = subprocess.run(command, cwd=top, env=env, capture_output=True, text=True, timeout=600)
    printed = run.stdout + run.stderr
    case = CASE_LINE.search(run.stdout)
    if case:
        return case.group(1), case.group(2) or "", printed
    internal = INTERNAL.search(run.stderr)
    if internal:
        return "IE", internal.group(1).rstrip("\n"), printed
    compile_error = COMPILE_ERROR.search(run.stderr)
    if compile_error:
        return "IE", "the checker did not compile: " + ANSI.sub("", compile_error.group(1)), printed
    return "?", "", printed


def adapter_message(build, scratch, output, answer):
    """What the adapter itself writes to a result file for OUTPUT: the message DMOJ must show."""
    os.makedirs(scratch, exist_ok=True)
    names = [os.path.join(scratch, n) for n in ("input", "output", "answer", "result")]
    for name, text in zip(names, (TASK, output, answer)):
        write(name, text)
    subprocess.run([os.path.join(build, "mstcheck-testlib")] + names, capture_output=True)
    if not os.path.exists(names[3]):
        return "(the adapter wrote no result file)"
    with open(names[3], encoding="utf-8") as f:
        return f.read()


def feedback_check(style, name, messages):
    """How DMOJ's feedback for the output NAME must read: (a test of it, what is expected)."""
    if style == "stock":
        shown = IE_PREFIX if name in BROKEN_ANSWERS else {"malformed": "Presentation Error"}.get(name, "")
        return (lambda feedback: feedback == shown), repr(shown)
    message, verdict = messages[name], VERDICTS[name]
    if name in BROKEN_ANSWERS:
        # The diagnostic's code positions are those of DMOJ's own build of the checker.
        head = IE_PREFIX + message.split("; diagnostic:")[0]
        return ((lambda feedback: feedback.startswith(head + "; diagnostic: ") and head.startswith(IE_PREFIX + verdict)),
                repr(IE_PREFIX + message))
    return (lambda feedback: feedback == message and message.startswith(verdict)), repr(message)


def judge_in_dmoj(top, build, work):
    problems = os.path.join(work, "problems")
    shutil.rmtree(problems, ignore_errors=True)
    shutil.rmtree(os.path.join(work, "tmp"), ignore_errors=True)
    os.makedirs(os.path.join(work, "tmp"))
    write(os.path.join(work, "config.yml"),
          "problem_storage_globs:\n- %s/*\nruntime:\n  gcc: /usr/bin/gcc\n  g++17: /usr/bin/g++\n"
          "  g++20: /usr/bin/g++\n" % problems)
    checker = os.path.join(build, "single", "mstcheck-testlib.cpp")
    sources_dir = os.path.join(work, "submissions")
    sub = {name: submission(sources_dir, name, text) for name, text in OUTPUTS.items()}
    messages = {name: adapter_message(build, os.path.join(work, "reference", name), text, ANSWER)
                for name, text in OUTPUTS.items()}
    for name, (suffix, answer) in BROKEN_ANSWERS.items():
        messages[name] = adapter_message(build, os.path.join(work, "reference", suffix), OUTPUTS["accepted"], answer)

    # (label, problem, submission, expected status, check of the feedback, what is expected)
    jobs = []
    for lang in LANGUAGES:
        for style, args in (("stock", None), ("message", MESSAGE_ARGS)):
            problem = "mst_%s_%s" % (lang.lower(), style)
            config = lay_problem(problems, problem, checker, lang, ANSWER, args)
            for suffix, answer in BROKEN_ANSWERS.values():
                lay_problem(problems, problem + "_" + suffix, checker, lang, answer, args)
            if lang == LANGUAGES[-1] and args:
                print("init.yml of the message configuration (%s):\n%s" % (problem, config))
            for name in list(OUTPUTS) + list(BROKEN_ANSWERS):
                target, source = problem, sub.get(name)
                if name in BROKEN_ANSWERS:
                    target, source = problem + "_" + BROKEN_ANSWERS[name][0], sub["accepted"]
                check, want = feedback_check(style, name, messages)
                jobs.append(("%s %-7s %-9s" % (lang, style, name), target, source, STATUSES[name], check, want))

    lay_problem(problems, "probe", os.path.join(HERE, "open-probe.cpp"), "CPP20", ANSWER)
    refused = ("/dev/stdout", "/proc/self/fd/1", "/dev/fd/1")

    def probe_check(feedback):
        found = dict(item.split(": ", 1) for item in feedback.split("; ") if ": " in item)
        return found.get("/dev/null") == "opened" and all(found.get(n, "opened") != "opened" for n in refused)
    jobs.append(("CPP20 probe   open for writing", "probe", sub["accepted"], "WA", probe_check,
                 "the names of standard output refused, /dev/null opened"))

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda job: judged(top, work, job[1], job[2]), jobs))
    for (label, problem, _, status, check, want), (got, feedback, printed) in zip(jobs, results):
        ok = got == status and check(feedback)
        line = "DMOJ %s: %s, feedback %r" % (label, got, feedback)
        if not ok:
            line += "; expected %s, feedback %s" % (status, want)
            if got == "?":
                line += "\n" + printed[-2000:]
        report(ok, line)


# --- system calls ---------------------------------------------------------

def load_syscall_table(top):
    # DMOJ's table of system call names and numbers, run from its own file.
    return types.SimpleNamespace(**runpy.run_path(os.path.join(top, "dmoj", "cptbox", "syscalls.py")))


def dmoj_allowed(top):
    """x86-64 system call number -> how DMOJ's sandbox handles it, from DMOJ's own source:
    'allow', 'errno NAME' (refused with that error), or the name of the method that checks
    its arguments. Also the names of the prctl options that DMOJ lets through."""
    table = load_syscall_table(top)
    x64 = table.order.index("linux-x64.tbl")
    handling = {}

    def add(name, how):
        for number in table.translator[table.by_name[name]][x64]:
            handling[number] = how

    with open(os.path.join(top, "dmoj", "cptbox", "isolate.py")) as f:
        tree = ast.parse(f.read())
    tracer = next(n for n in tree.body if isinstance(n, ast.ClassDef) and n.name == "IsolateTracer")
    init = next(n for n in tracer.body if isinstance(n, ast.FunctionDef) and n.name == "__init__")
    prctl = next(n for n in tracer.body if isinstance(n, ast.FunctionDef) and n.name == "handle_prctl")
    prctl_options = {t.id for s in prctl.body if isinstance(s, ast.Assign) for t in s.targets
                     if isinstance(t, ast.Name)}
    # Only the statements of __init__ itself: the calls under "if 'freebsd' in sys.platform" are not Linux's.
    for statement in init.body:
        call = statement.value if isinstance(statement, ast.Expr) else None
        if not (isinstance(call, ast.Call) and getattr(call.func, "attr", "") == "update"):
            continue
        for key, value in zip(call.args[0].keys, call.args[0].values):
            if isinstance(value, ast.Name):
                how = "allow" if value.id == "ALLOW" else "errno " + value.id.replace("ACCESS_", "")
            else:
                how = (value.func if isinstance(value, ast.Call) else value).attr
            add(key.id, how)
    # The C++ executors' own additions: a class attribute "syscalls" anywhere in their lineage.
    added = []
    for name in ("base_executor", "compiled_executor", "c_like_executor", "mixins", "CPP17", "CPP20"):
        with open(os.path.join(top, "dmoj", "executors", name + ".py")) as f:
            module = ast.parse(f.read())
        for cls in (n for n in module.body if isinstance(n, ast.ClassDef)):
            for s in cls.body:
                target = s.target if isinstance(s, ast.AnnAssign) else (s.targets[0] if isinstance(s, ast.Assign) else None)
                if isinstance(target, ast.Name) and target.id == "syscalls" and s.value is not None:
                    for item in getattr(s.value, "elts", []):
                        # A name, or a tuple of a name and its handler.
                        added.append(ast.literal_eval(item.elts[0] if isinstance(item, ast.Tuple) else item))
    for name in added:
        add("sys_" + name, "allow")
    return handling, prctl_options, added


def kernel_numbers():
    with open(UNISTD) as f:
        return {m.group(1): int(m.group(2)) for m in re.finditer(r"#define __NR_(\w+) (\d+)", f.read())}


TRACE_LINE = re.compile(r"^(\d+) +([a-z0-9_]+)\((.*)$")


def traced_calls(trace):
    """(pid, name, arguments) of every system call in an strace -f file, the start's execve left out."""
    calls = []
    with open(trace, errors="replace") as f:
        for line in f:
            m = TRACE_LINE.match(line)
            if m:
                calls.append((int(m.group(1)), m.group(2), m.group(3)))
    if calls and calls[0][1] == "execve":
        calls.pop(0)
    return calls


def why_not_allowed(call, handling, prctl_options, numbers):
    """None when DMOJ lets CALL through, else why not."""
    pid, name, arguments = call
    if name not in numbers:
        return "unknown to the kernel headers"
    how = handling.get(numbers[name])
    first = arguments.split(",")[0].strip()
    if how is None:
        return "not in DMOJ's list: the process is killed"
    if how.startswith("errno"):
        return "refused with " + how
    if how == "handle_prlimit" and first not in ("0", str(pid)):
        return "prlimit64 of another process"
    if how == "handle_kill" and first != str(pid):
        return "a signal to another process"
    if how == "handle_prctl" and first not in prctl_options:
        return "prctl option %s not allowed" % first
    return None


def adapter_cases(kind, scratch):
    """(case name, argument list, standard input (a file name or text for a pipe), expected status)."""
    files = {"input": TASK, "answer": ANSWER}
    files.update((suffix, answer) for suffix, answer in BROKEN_ANSWERS.values())
    files.update(OUTPUTS)
    for name, text in files.items():
        write(os.path.join(scratch, name), text)
    f = lambda name: os.path.join(scratch, name)  # noqa: E731
    missing = f("no-such-file")
    if kind in ("testlib", "ejudge"):
        wrong, pe, fail = (5, 4, 6) if kind == "ejudge" else (1, 2, 3)
        status = {"accepted": 0, "cost": wrong, "count": wrong, "edge": wrong, "malformed": pe}
        cases = [(n, [f("input"), f(n), f("answer")], None, status[n]) for n in OUTPUTS]
        cases += [(n, [f("input"), f("accepted"), f(suffix)], None, fail) for n, (suffix, _) in BROKEN_ANSWERS.items()]
        cases += [("missing output", [f("input"), missing, f("answer")], None, wrong),
                  ("result file", [f("input"), f("cost"), f("answer"), f("result")], None, wrong),
                  ("result file -appes", [f("input"), f("malformed"), f("answer"), f("result"), "-appes"], None, pe),
                  ("result /dev/stdout", [f("input"), f("edge"), f("answer"), "/dev/stdout"], None, wrong)]
    elif kind == "kattis":
        status = {"accepted": 42, "cost": 43, "count": 43, "edge": 43, "malformed": 43}
        cases = [(n, [f("input"), f("answer"), "FEEDBACK"], f(n), status[n]) for n in OUTPUTS]
        cases += [("accepted on a pipe", [f("input"), f("answer"), "FEEDBACK"], OUTPUTS["accepted"], 42),
                  ("cost on a pipe", [f("input"), f("answer"), "FEEDBACK"], OUTPUTS["cost"], 43),
                  ("missing answer", [f("input"), missing, "FEEDBACK"], f("accepted"), 1)]
        cases += [(n, [f("input"), f(suffix), "FEEDBACK"], f("accepted"), 1)
                  for n, (suffix, _) in BROKEN_ANSWERS.items()]
    else:
        cases = [(n, [f("input"), f("answer"), f(n)], None, 0) for n in OUTPUTS]
        cases += [("missing output", [f("input"), f("answer"), missing], None, 0)]
        cases += [(n, [f("input"), f(suffix), f("accepted")], None, 1) for n, (suffix, _) in BROKEN_ANSWERS.items()]
    return cases


def traced_run(program, args, stdin, folder):
    """Runs PROGRAM under strace in FOLDER; (exit status, system calls)."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "feedback"))
    args = [os.path.join(folder, "feedback") if a == "FEEDBACK" else a for a in args]
    trace = os.path.join(folder, "trace")
    command = ["strace", "-f", "-qq", "-e", "trace=all", "-o", trace, program] + args
    if stdin is not None and os.path.isabs(stdin):
        with open(stdin, "rb") as f:
            run = subprocess.run(command, cwd=folder, stdin=f, capture_output=True)
    else:
        run = subprocess.run(command, cwd=folder, input=(stdin or "").encode(), capture_output=True)
    return run.returncode, traced_calls(trace)


def check_system_calls(top, build, work):
    handling, prctl_options, added = dmoj_allowed(top)
    numbers = kernel_numbers()
    allowed = sorted(n for n, number in numbers.items()
                     if number in handling and not handling[number].startswith("errno"))
    print("DMOJ allows %d x86-64 system calls (the C++ executors add %s): %s"
          % (len(allowed), ", ".join(added) or "none", " ".join(allowed)))
    scratch = os.path.join(work, "strace")
    shutil.rmtree(scratch, ignore_errors=True)
    single = os.path.join(work, "single")
    os.makedirs(single, exist_ok=True)
    adapters = [(name, os.path.join(build, name), kind) for name, kind in
                (("mstcheck-testlib", "testlib"), ("mstcheck-ejudge", "ejudge"),
                 ("mstcheck-kattis", "kattis"), ("mstcheck-cms", "cms"))]
    for kind in ("testlib", "kattis", "cms"):
        source = os.path.join(build, "single", "mstcheck-%s.cpp" % kind)
        program = os.path.join(single, "mstcheck-" + kind)
        compiled = subprocess.run(["g++", "-O2", "-std=c++20", "-o", program, source], capture_output=True, text=True)
        if compiled.returncode != 0:
            report(False, "system calls of single/mstcheck-%s.cpp: g++ -O2 -std=c++20 failed:\n%s"
                   % (kind, compiled.stderr[-2000:]))
            continue
        adapters.append(("single/mstcheck-%s.cpp" % kind, program, kind))
    for name, program, kind in adapters:
        files = os.path.join(scratch, name.replace("/", "-"))
        made, refused, unexpected = set(), {}, []
        for case, args, stdin, status in adapter_cases(kind, os.path.join(files, "files")):
            got, calls = traced_run(program, args, stdin, os.path.join(files, case.replace(" ", "-")))
            if got != status:
                unexpected.append("%s: status %d, not %d" % (case, got, status))
            for call in calls:
                made.add(call[1])
                why = why_not_allowed(call, handling, prctl_options, numbers)
                if why:
                    refused.setdefault("%s (%s)" % (call[1], why), []).append(case)
        print("system calls of %s: %s" % (name, " ".join(sorted(made))))
        for case in unexpected:
            report(False, "%s under strace, case %s" % (name, case))
        report(not refused, "%s: every system call allowed by DMOJ" % name + "".join(
            "\n       not allowed: %s, in: %s" % (call, ", ".join(sorted(set(cases))))
            for call, cases in sorted(refused.items())))


def main():
    build, work = sources.build_and_work(__doc__)
    missing = missing_tools()
    if missing:
        print("Skipping DMOJ: %s missing (Debian: %s)" % (", ".join(missing), PACKAGES))
        return harness.LANE_SKIP_STATUS
    started = time.monotonic()
    top = built_dmoj(work)
    if top:
        judge_in_dmoj(top, build, work)
        check_system_calls(top, build, work)
    print("DMOJ lane: %.0f s" % (time.monotonic() - started))
    return TALLY.finish()


if __name__ == "__main__":
    sys.exit(main())
