#!/usr/bin/env python3
"""Every adapter on the largest task under a filter that forbids new
processes and threads.

  run.py --build BUILD --work WORK

Each run is started under the seccomp filter of tests/seccomp.py
(NO_NEW_TASKS), which kills the process with SIGSYS on clone, clone3, fork
and vfork, and on any system call of another ABI: a sandbox that forbids new
processes, as a judge's may. Control runs first prove it: spawn.c (compiled
with cc into WORK) makes each of those calls and survives them unfiltered,
and dies of SIGSYS under the filter, while a program that makes none runs.

Then the largest task the checker takes (4096 points, all 8,386,560 edges,
made by BUILD/tools/mstgen with the reference answer by BUILD/mstjury answer,
kept in WORK) is judged under the filter by BUILD/mstcheck-testlib,
mstcheck-ejudge, mstcheck-kattis (the contestant output on standard input
from a file, and from a pipe whose writer runs outside the filter),
mstcheck-cms, and the single source files compiled with g++ -O2 -std=c++20
(the testlib one also with -DEJUDGE): the reference tree accepted, a heavier
tree rejected, each in its judge's convention, in an empty working
directory that stays empty. The plain checker BUILD/mstcheck judges it under
the filter too: the accepted line in its report, nothing else left behind.

One line per run; status 0 when every row passed, 1 when one failed, 77
when this machine cannot run the lane.
"""
import os
import re
import shutil
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import harness  # noqa: E402
import seccomp  # noqa: E402
import sources  # noqa: E402
TIME_LIMIT = 300
KILLED = -signal.SIGSYS
NO_NEW_TASKS = seccomp.installer(seccomp.NO_NEW_TASKS)

CONTROLS = ["none", "thread", "fork", "vfork", "clone", "clone3", "i386", "x32"]

ACCEPTED = "Все гаразд (accepted)"
COST = "Сума витрат {0} відмінна від очікуваної {1} (the listed edges cost {0}, the reference costs {1})"


def built(command, output, inputs):
    """Runs COMMAND, which writes OUTPUT from the files INPUTS, unless OUTPUT
    was made by this very command from these very bytes. Returns the running
    process or None."""
    key = repr(command).encode()
    for path in inputs:
        with open(path, "rb") as f:
            key += f.read()
    stamp = output + ".built-from"
    if os.path.exists(output) and os.path.exists(stamp):
        with open(stamp, "rb") as f:
            if f.read() == key:
                return None
    process = subprocess.Popen(command, stderr=subprocess.PIPE)
    process.stamp, process.key, process.what = stamp, key, os.path.basename(output)
    return process


def finish(processes):
    """False, with the compiler's errors printed, when a build failed."""
    good = True
    for p in processes:
        if p is None:
            continue
        _, errors = p.communicate()
        if p.returncode != 0:
            print("FAIL %s does not build:\n%s" % (p.what, errors.decode("utf-8", "replace")))
            good = False
        else:
            with open(p.stamp, "wb") as f:
                f.write(p.key)
    return good


def status_text(status):
    if status == KILLED:
        return "killed by SIGSYS"
    if status < 0:
        return "killed by signal %d" % -status
    return "status %d" % status


def largest_task(build, folder):
    """The task's folder, with input, mst (accepted), heavier (rejected) and
    answer, and the costs of the reference and the heavier tree; made once."""
    costs = os.path.join(folder, "costs")
    if not os.path.exists(costs):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        made = subprocess.run([os.path.join(build, "tools", "mstgen"), "-n", "4096", "-m", "all", "-o",
                               "mst,heavier", folder], capture_output=True, check=True)
        with open(os.path.join(folder, "answer.jury"), "wb") as f:
            subprocess.run([os.path.join(build, "mstjury"), "answer", os.path.join(folder, "input")], stdout=f,
                           check=True)
        os.replace(os.path.join(folder, "answer.jury"), os.path.join(folder, "answer"))
        with open(costs + ".new", "wb") as f:
            f.write(made.stdout)
        os.replace(costs + ".new", costs)
    with open(costs, encoding="ascii") as f:
        text = f.read()
    first = re.search(r"^points 4096 edges 8386560 cost (\d+)$", text, re.M)
    heavier = re.search(r"^heavier cost (\d+)$", text, re.M)
    if not first or not heavier:
        raise RuntimeError("mstgen said: %r" % text)
    return int(first.group(1)), int(heavier.group(1))


def main():
    build, work = sources.build_and_work(__doc__)
    if not seccomp.available():
        print("Skipping no-clone: the seccomp filter is written for Linux on x86-64 (Debian: none)")
        return harness.LANE_SKIP_STATUS
    missing = [tool for tool in ("cc", "g++") if not shutil.which(tool)]
    if missing:
        print("Skipping no-clone: no %s to build the control program and the single sources (Debian: gcc g++)"
              % " or ".join(missing))
        return harness.LANE_SKIP_STATUS
    os.makedirs(os.path.join(work, "single"), exist_ok=True)

    spawn = os.path.join(work, "spawn")
    single_sources = {name: os.path.join(build, "single", name + ".cpp")
                      for name in ("mstcheck-testlib", "mstcheck-kattis", "mstcheck-cms")}
    singles = {"testlib": ("mstcheck-testlib", []), "ejudge": ("mstcheck-testlib", ["-DEJUDGE"]),
               "kattis": ("mstcheck-kattis", []), "cms": ("mstcheck-cms", [])}
    builds = [
        built(["cc", "-O2", "-Wall", "-pthread", "-o", spawn, os.path.join(HERE, "spawn.c")], spawn,
              [os.path.join(HERE, "spawn.c")]),
    ]
    for kind, (source, defines) in singles.items():
        binary = os.path.join(work, "single", kind)
        builds.append(built(["g++", "-O2", "-std=c++20"] + defines + [single_sources[source], "-o", binary], binary,
                            [single_sources[source]]))
    if not finish(builds):
        return 1

    tally = harness.Tally()

    def row(name, problems, what):
        tally.record("%-58s %s" % (name, what), problems)

    for kind in CONTROLS:
        plain = subprocess.run([spawn, kind], capture_output=True, timeout=TIME_LIMIT)
        filtered = subprocess.run([spawn, kind], capture_output=True, preexec_fn=NO_NEW_TASKS, timeout=TIME_LIMIT)
        wanted = 0 if kind == "none" else KILLED
        problems = []
        if plain.returncode != 0:
            if kind == "i386":
                print("skip control %-50s this kernel runs no i386 system calls (%s)"
                      % (kind, status_text(plain.returncode)))
                continue
            problems.append("unfiltered: %s, expected status 0" % status_text(plain.returncode))
        if filtered.returncode != wanted:
            problems.append("under the filter: %s, expected %s" % (status_text(filtered.returncode),
                                                                   status_text(wanted)))
        row("control " + kind, problems, "unfiltered %s, under the filter %s"
            % (status_text(plain.returncode), status_text(filtered.returncode)))

    task = os.path.join(work, "largest")
    reference, heavier = largest_task(build, task)
    files = {name: os.path.join(task, name) for name in ("input", "answer", "mst", "heavier")}
    verdicts = {"mst": (True, ACCEPTED), "heavier": (False, COST.format(heavier, reference))}

    def jury_facts_hold(accepted, facts):
        """Below the message of the heavier tree, the exchange that the Kattis
        adapter gives the jury, reading the whole task again under the
        filter: an edge of the task that the listing lacks, for a listed edge,
        saving the difference of their costs."""
        if accepted:
            return facts == ""
        m = re.fullmatch(r"exchange: unused edge (\d+) \(\d+-\d+, cost (\d+)\) replaces listed edge (\d+) "
                         r"\(\d+-\d+, cost (\d+)\): saves (\d+)\n", facts)
        if not m:
            return False
        with open(files["heavier"]) as f:
            listed = {int(t) for t in f.read().split()}
        unused, unused_cost, replaced, replaced_cost, saving = map(int, m.groups())
        return unused not in listed and replaced in listed and saving == replaced_cost - unused_cost > 0

    def under_filter(name, command, stdin_from=None, pipe=False, feedback=False):
        """The run in the empty directory WORK/runs/NAME (holding only an
        empty folder "feedback" when FEEDBACK); the result and what the
        directory holds afterwards."""
        folder = os.path.join(work, "runs", name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "feedback") if feedback else folder)
        writer = None
        if pipe:
            writer = subprocess.Popen(["cat", stdin_from], stdout=subprocess.PIPE)
            stdin = writer.stdout
        elif stdin_from:
            stdin = open(stdin_from, "rb")
        else:
            stdin = subprocess.DEVNULL
        try:
            done = subprocess.run(command, cwd=folder, stdin=stdin, capture_output=True, preexec_fn=NO_NEW_TASKS,
                                  timeout=TIME_LIMIT)
        finally:
            if stdin is not subprocess.DEVNULL:
                stdin.close()
            if writer:
                writer.wait()
        left = sorted(os.listdir(folder))
        return done, left, folder

    def judged(name, convention, program):
        for output, (accepted, message) in verdicts.items():
            problems = []
            case = "%s %s" % (name, "accepted" if accepted else "rejected")
            slug = re.sub(r"[^a-z0-9]+", "-", case)
            if convention in ("testlib", "ejudge"):
                done, left, _ = under_filter(slug, [program, files["input"], files[output], files["answer"]])
                status = 0 if accepted else {"testlib": 1, "ejudge": 5}[convention]
                stderr = ("ok " if accepted else "wrong answer ") + message + "\n"
                stdout, feedback = "", None
            elif convention == "cms":
                done, left, _ = under_filter(slug, [program, files["input"], files["answer"], files[output]])
                status, stderr, stdout, feedback = 0, message + "\n", "1.0\n" if accepted else "0.0\n", None
            else:
                pipe = convention == "kattis-pipe"
                # FEEDBACK_DIR inside the run directory: the run's only entry.
                done, left, folder = under_filter(slug, [program, files["input"], files["answer"], "feedback/"],
                                                  files[output], pipe, feedback=True)
                status, stderr, stdout, feedback = (42 if accepted else 43), "", "", folder
            if done.returncode != status:
                problems.append("%s, expected status %d" % (status_text(done.returncode), status))
            if done.stderr.decode("utf-8", "replace") != stderr:
                problems.append("standard error %r, expected %r" % (done.stderr[:300].decode("utf-8", "replace"),
                                                                    stderr))
            if done.stdout.decode("utf-8", "replace") != stdout:
                problems.append("standard output %r, expected %r" % (done.stdout[:200], stdout))
            if feedback is not None:
                inside = sorted(os.listdir(os.path.join(feedback, "feedback"))) if "feedback" in left else []
                left = [entry for entry in left if entry != "feedback"]
                if inside != ["judgemessage.txt"]:
                    problems.append("FEEDBACK_DIR holds %s, expected only judgemessage.txt" % inside)
                else:
                    with open(os.path.join(feedback, "feedback", "judgemessage.txt"), "rb") as f:
                        said = f.read().decode("utf-8", "replace")
                    facts = said[len(message) + 1:] if said.startswith(message + "\n") else None
                    if facts is None or not jury_facts_hold(accepted, facts):
                        problems.append("judgemessage.txt %r, expected %r%s" % (
                            said, message + "\n", "" if accepted else " and the exchange"))
            if left:
                problems.append("the working directory holds %s" % left)
            row(case, problems, status_text(done.returncode))

    for where, folder in (("", build), ("single source ", os.path.join(work, "single"))):
        single = bool(where)
        judged(where + "mstcheck-testlib", "testlib",
               os.path.join(folder, "testlib" if single else "mstcheck-testlib"))
        judged(where + ("mstcheck-testlib -DEJUDGE" if single else "mstcheck-ejudge"), "ejudge",
               os.path.join(folder, "ejudge" if single else "mstcheck-ejudge"))
        kattis = os.path.join(folder, "kattis" if single else "mstcheck-kattis")
        judged(where + "mstcheck-kattis, output in a file", "kattis-file", kattis)
        judged(where + "mstcheck-kattis, output on a pipe", "kattis-pipe", kattis)
        judged(where + "mstcheck-cms", "cms", os.path.join(folder, "cms" if single else "mstcheck-cms"))

    done, left, folder = under_filter("mstcheck", [os.path.join(build, "mstcheck"), "1", files["input"],
                                                   files["mst"], files["answer"]])
    problems = []
    if done.returncode != 0:
        problems.append("%s, expected status 0" % status_text(done.returncode))
    report = None
    if "report" in left:
        with open(os.path.join(folder, "report"), "rb") as f:
            report = f.read()
    if report != "1 - Все гаразд\r\n".encode("cp1251"):
        problems.append("report %r, expected the accepted line" % report)
    if [entry for entry in left if entry != "report"]:
        problems.append("the working directory holds %s" % left)
    row("mstcheck accepted", problems, status_text(done.returncode))

    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
