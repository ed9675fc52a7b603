#!/usr/bin/env python3
"""Times the checker against what it must do anyway, and against itself
with the table pass forced.

Started by bench/run after the build. Generates the tasks with mstgen into
DATA, then runs every program on each task in turn, the order rotating from
one repetition to the next so that none always runs first in a warm cache,
and prints the median wall time and peak memory of each: the checker, the
checker with the table pass forced (MSTCHECK_TABLE_PASS=1, the pass it
takes where streaming cannot be exact, which reads and keeps every edge),
the peer checker (fscanf), and `cat input > /dev/null`. Then, on the largest
task, the processor time of the checker against the table pass's and against
cat's, in runs of the three one right after the other, with its page faults
and peak memory; given the Windows build, the same for mstcheck.exe under
wine and its user time against the Linux build's; the jury tools against the
table pass, which does their work too (every edge read and kept); and the
address-space limits each pass runs within. Given an older build
(--old-build), the checker's processor time against it, each implementation
of its steps, its table pass, and 64 MiB of blanks before a sound output,
all paired in runs beside the I/O floor (bench-read-floor: read() of 1 MiB
at a time, nothing done with the bytes); and the .exe against the older
one's. Each run goes through bench-launch, which times it and takes its
peak memory and faults. Every target is printed with the figure it holds,
and every figure of a series with its spread, the least and the most.

  bench.py --build DIR --data DIR [--repetitions N] [--old-build DIR --old-name NAME]
           [--windows-exe EXE [--old-windows-exe EXE] --wine-prefix DIR]
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile

POINTS_AWARDED = 10
ACCEPTED = ("%d - Все гаразд" % POINTS_AWARDED).encode("cp1251") + b"\r\n"
TINY_TASK = {  # the smallest task worth judging: three points, three edges
    "input": b"3 3\n1 2 5\n2 3 4\n1 3 7\n",
    "answer": b"1 2\n",
    "mst": b"2 1\n",
}
TABLE_PASS = {"MSTCHECK_TABLE_PASS": "1"}
TARGETS = {"mstcheck cpu / table pass cpu": ("<=", 0.70), "peer / mstcheck": (">=", 12.0),
           "mstcheck peak MiB": ("<=", 4.0), "mstcheck minor faults": ("<=", 500),
           "windows cpu / windows table pass cpu": ("<=", 0.60), "windows user / linux user": ("<=", 1.3),
           "mstjury answer / table pass": ("<=", 2.0), "mstjury validate / table pass": ("<=", 2.0),
           "oversized peak MiB": ("<=", 4.0), "every edge listed cpu / sound output cpu": ("<=", 1.5),
           "mstjury explain cpu / table pass cpu": ("<=", 3.0), "mstjury explain peak MiB": ("<=", 160),
           "mstcheck cpu / old mstcheck cpu": ("<=", 0.60), "table pass cpu / old table pass cpu": ("<=", 1.0),
           "blanks before cpu / sound output cpu": ("<=", 1.2), "windows cpu / old windows cpu": ("<=", 0.80)}
# Blanks before the sound output: 64 MiB of spaces, a LF every 64 bytes.
BLANK_LINES = 1 << 20
BLANK_LINE = b" " * 63 + b"\n"
# The listings before the odd one of an oversized output that ends in one.
OVERSIZED_LISTINGS = 70000
# (task, address-space limit in MiB, pass, what the run must end in)
LIMITED_RUNS = [("tiny", 16, "streamed", "accepted"), ("complete", 16, "streamed", "accepted"),
                ("tiny", 16, "table pass", "accepted"), ("complete", 96, "table pass", "accepted"),
                ("complete", 40, "table pass", "EOutOfMemory : Out of memory")]


class Run:
    def __init__(self, seconds, user, system, peak_kib, status, faults, stdout, report):
        self.seconds, self.user, self.system = seconds, user, system
        self.peak_kib, self.status, self.faults = peak_kib, status, faults
        self.stdout, self.report = stdout, report

    @property
    def cpu(self):
        return self.user + self.system


def in_turn(names, rep):
    """NAMES in the order of round REP: each round starts one further on, so
    that no program always runs first, right after the machine was idle."""
    return names[rep % len(names):] + names[:rep % len(names)]


def run(build, argv, stdout_to_devnull=False, env=None):
    """Runs ARGV in a fresh directory through the launcher, which measures it;
    ENV adds to the environment."""
    with tempfile.TemporaryDirectory(prefix="bench-run-") as work:
        out_path = os.devnull if stdout_to_devnull else os.path.join(work, "stdout")
        done = subprocess.run([os.path.join(build, "bench-launch"), out_path, *argv], cwd=work, capture_output=True,
                              env=dict(os.environ, **(env or {})))
        if done.returncode != 0:
            sys.exit(f"launch failed: {done.stderr.decode(errors='replace')}")
        seconds, user, system, peak_kib, status, faults = done.stdout.split()
        stdout = b"" if stdout_to_devnull else open(out_path, "rb").read()
        report_path = os.path.join(work, "report")
        report = open(report_path, "rb").read() if os.path.exists(report_path) else None
    return Run(float(seconds), float(user), float(system), int(peak_kib), int(status), int(faults), stdout, report)


def generate(build, directory, *options):
    os.makedirs(directory, exist_ok=True)
    print(f"generating {os.path.basename(directory)}: mstgen {' '.join(options)}", flush=True)
    done = run(build, [os.path.join(build, "tools", "mstgen"), *options, "-o", "mst", os.path.abspath(directory)])
    if done.status != 0:
        sys.exit(f"mstgen failed with status {done.status}")


def programs(build, task):
    """NAME: (ARGV, standard output to /dev/null, environment added)."""
    files = [os.path.join(task, name) for name in ("input", "mst", "answer")]
    checker = [os.path.join(build, "mstcheck"), str(POINTS_AWARDED), *files]
    return {
        "mstcheck": (checker, False, None),
        "table pass": (checker, False, TABLE_PASS),
        "peer": ([os.path.join(build, "bench-peer"), str(POINTS_AWARDED), *files], False, None),
        "cat": (["/bin/cat", files[0]], True, None),
    }


def check(name, result):
    if result.status != 0:
        sys.exit(f"{name} ended with status {result.status}: {result.stdout[:200]!r}")
    if name != "cat" and result.report != ACCEPTED:
        sys.exit(f"{name} did not accept the minimum spanning tree: report {result.report!r}")


def measure(build, task, repetitions):
    table = programs(build, task)
    names = list(table)
    results = {name: [] for name in names}
    run(build, *table["cat"])  # the input into the page cache, whatever ran before
    for rep in range(repetitions):
        for name in in_turn(names, rep):
            result = run(build, *table[name])
            check(name, result)
            results[name].append(result)
    return {name: (statistics.median(r.seconds for r in runs), min(r.seconds for r in runs),
                   statistics.median(r.user for r in runs), statistics.median(r.system for r in runs),
                   max(r.peak_kib for r in runs) / 1024)
            for name, runs in results.items()}


def verdict_of(ratio, name):
    sense, bound = TARGETS[name]
    met = ratio <= bound if sense == "<=" else ratio >= bound
    return f"target {sense} {bound:g}: {'met' if met else 'MISSED'}"


def print_task(title, size_bytes, medians, with_targets):
    print(f"\n{title} ({size_bytes / 2**20:.1f} MiB task input)")
    print(f"  {'program':<10} {'wall s':>8} {'(least)':>8} {'user s':>8} {'system s':>8} {'peak MiB':>9}")
    for name, (seconds, least, user, system, mib) in medians.items():
        print(f"  {name:<10} {seconds:8.3f} {least:8.3f} {user:8.3f} {system:8.3f} {mib:9.1f}")
    checker, table, peer = medians["mstcheck"][0], medians["table pass"][0], medians["peer"][0]
    print(f"  {'mstcheck / table pass':<22} {checker / table:6.2f}   (wall)")
    suffix = f"   {verdict_of(peer / checker, 'peer / mstcheck')}" if with_targets else ""
    print(f"  {'peer / mstcheck':<22} {peer / checker:6.2f}{suffix}")


def measure_tiny(build, data, repetitions):
    task = os.path.join(data, "tiny")
    os.makedirs(task, exist_ok=True)
    for name, content in TINY_TASK.items():
        with open(os.path.join(task, name), "wb") as f:
            f.write(content)
    table = programs(build, task)
    peaks = {}
    for name in ("mstcheck", "table pass", "cat"):
        runs = [run(build, *table[name]) for _ in range(repetitions)]
        for result in runs:
            check(name, result)
        peaks[name] = statistics.median(r.peak_kib for r in runs)
    print(f"\n3-point task, peak memory (median KiB): " +
          ", ".join(f"{name} {kib:.0f}" for name, kib in peaks.items()))
    print(f"  mstcheck above cat: {peaks['mstcheck'] - peaks['cat']:+.0f} KiB")


def run_limited(build, task, mib, variables):
    """One run of the checker on TASK under an address-space limit: its status
    and the report line, or line 2 of its diagnostic."""
    files = [os.path.join(task, name) for name in ("input", "mst", "answer")]

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (mib << 20, mib << 20))
    with tempfile.TemporaryDirectory(prefix="bench-limit-") as work:
        done = subprocess.run([os.path.join(build, "mstcheck"), str(POINTS_AWARDED), *files], cwd=work,
                              capture_output=True, preexec_fn=limit, env=dict(os.environ, **variables))
        report_path = os.path.join(work, "report")
        report = open(report_path, "rb").read() if os.path.exists(report_path) else None
    if done.returncode == 0 and report == ACCEPTED:
        return done.returncode, "accepted"
    lines = done.stdout.split(b"\r\n")
    return done.returncode, (lines[1] if len(lines) > 1 else done.stdout).decode(errors="replace")


def measure_limited(build, data):
    print("\nunder an address-space limit (prlimit --as)")
    for task, mib, lane, wanted in LIMITED_RUNS:
        status, outcome = run_limited(build, os.path.join(data, task), mib, TABLE_PASS if lane == "table pass" else {})
        met = outcome == wanted
        print(f"  {task:<9} {lane:<10} {mib:>3} MiB: status {status}, {outcome}   wanted {wanted}: "
              f"{'met' if met else 'MISSED'}")


def measure_against_floors(build, task, repetitions):
    """The checker's processor time (user and system) against that of the
    table pass and of `cat input > /dev/null`, in runs of the three one right
    after the other, so that all meet the same load of the machine; and its
    minor page faults and peak memory. The table pass reads and keeps every
    edge, as the checker did before it streamed the task; cat reads the
    bytes and does nothing with them."""
    table = programs(build, task)
    print("\nprocessor time on the largest task, in threes: cat, the table pass, mstcheck")
    print(f"  {'run':<5} {'cat s':>7} {'table s':>8} {'mstcheck s':>11} {'/ table':>8} {'/ cat':>6} "
          f"{'minor faults':>13} {'peak MiB':>9} {'table MiB':>10}")
    to_table, to_cat, faults, peaks, table_peaks = [], [], [], [], []
    for rep in range(max(repetitions, 5)):
        got = {}
        for name in ("cat", "table pass", "mstcheck"):
            got[name] = run(build, *table[name])
            check(name, got[name])
        to_table.append(got["mstcheck"].cpu / max(got["table pass"].cpu, 1e-6))
        to_cat.append(got["mstcheck"].cpu / max(got["cat"].cpu, 1e-6))
        faults.append(got["mstcheck"].faults)
        peaks.append(got["mstcheck"].peak_kib / 1024)
        table_peaks.append(got["table pass"].peak_kib / 1024)
        print(f"  {rep + 1:<5} {got['cat'].cpu:7.3f} {got['table pass'].cpu:8.3f} {got['mstcheck'].cpu:11.3f} "
              f"{to_table[-1]:8.2f} {to_cat[-1]:6.2f} {got['mstcheck'].faults:13d} {peaks[-1]:9.1f} "
              f"{table_peaks[-1]:10.1f}")
    ratio = statistics.median(to_table)
    print(f"  {'mstcheck cpu / table pass cpu':<30} {ratio:6.2f}   (median; least {min(to_table):.2f}, most "
          f"{max(to_table):.2f})   {verdict_of(ratio, 'mstcheck cpu / table pass cpu')}")
    ratio = statistics.median(to_cat)
    print(f"  {'mstcheck cpu / cat cpu':<30} {ratio:6.2f}   (median; least {min(to_cat):.2f}, most {max(to_cat):.2f}; "
          "no target: it moves with the load of the machine)")
    fault = statistics.median(faults)
    print(f"  {'mstcheck minor faults':<30} {fault:6.0f}   (median)   {verdict_of(fault, 'mstcheck minor faults')}")
    print(f"  {'mstcheck peak':<30} {max(peaks):6.1f} MiB   (largest; the table pass {max(table_peaks):.1f} MiB)   "
          f"{verdict_of(max(peaks), 'mstcheck peak MiB')}")


def oversized_outputs(task, directory):
    """The shapes of output that a buggy solution prints, beside the largest
    task and a copy of it whose last edge line has an end point above 4096:
    (name, task input, output)."""
    os.makedirs(directory, exist_ok=True)
    stops = os.path.join(directory, "stops")
    if not os.path.exists(stops):
        with open(os.path.join(task, "input"), "rb") as f:
            data = f.read()
        last = data.rstrip(b"\n").rfind(b"\n") + 1
        with open(stops, "wb") as f:
            f.write(data[:last] + b"1 4097 5\n")
    edges = 4096 * 4095 // 2
    every = "".join(f"{k}\n" for k in range(1, edges + 1)).encode()
    many = b"1\n" * OVERSIZED_LISTINGS
    shapes = [("65537 listings", "input", b"1\n" * 65537), ("every edge", "input", every),
              ("every edge twice", "input", every * 2), ("a bad token after 70000", "input", many + b"x\n"),
              ("end point above 4096 after 70000", "stops", many + f"{edges}\n".encode())]
    outputs = []
    for name, input_name, output in shapes:
        path = os.path.join(directory, name.replace(" ", "-"))
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write(output)
        outputs.append((name, os.path.join(stops if input_name == "stops" else os.path.join(task, "input")), path))
    return outputs


def outcome_of(build, argv, limit_mib=None):
    """The report line, or line 2 of the diagnostic, of one run."""
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (limit_mib << 20, limit_mib << 20))
    with tempfile.TemporaryDirectory(prefix="bench-oversized-") as work:
        done = subprocess.run(argv, cwd=work, capture_output=True, preexec_fn=limit if limit_mib else None)
        report_path = os.path.join(work, "report")
        if done.returncode == 0 and os.path.exists(report_path):
            return open(report_path, "rb").read().decode("cp1251").rstrip()
    lines = done.stdout.split(b"\r\n")
    return f"status {done.returncode}: " + (lines[1] if len(lines) > 1 else done.stdout).decode(errors="replace")


def measure_oversized(build, task, data, repetitions):
    """Each shape of oversized output: its verdict without a limit and under
    16 MiB of address space, and the peak memory; then every edge listed
    against the sound output, in pairs, in processor time."""
    print("\noversized contestant outputs on the largest task (the verdict without a limit, and under 16 MiB)")
    checker = os.path.join(build, "mstcheck")
    answer = os.path.join(task, "answer")
    outputs = oversized_outputs(task, os.path.join(data, "oversized"))
    peaks = []
    for name, input_path, output in outputs:
        argv = [checker, str(POINTS_AWARDED), input_path, output, answer]
        free, limited = outcome_of(build, argv), outcome_of(build, argv, 16)
        peak = max(run(build, argv).peak_kib for _ in range(3)) / 1024
        peaks.append(peak)
        print(f"  {name:<34} {peak:5.1f} MiB   {free}   under 16 MiB: "
              f"{'the same' if limited == free else 'MISSED: ' + limited}")
    print(f"  {'oversized peak':<34} {max(peaks):5.1f} MiB   (largest)   {verdict_of(max(peaks), 'oversized peak MiB')}")
    sound = [checker, str(POINTS_AWARDED), os.path.join(task, "input"), os.path.join(task, "mst"), answer]
    every = [checker, str(POINTS_AWARDED), os.path.join(task, "input"), outputs[1][2], answer]
    ratios = []
    for _ in range(max(repetitions, 5)):
        sound_cpu = run(build, sound).cpu
        ratios.append(run(build, every).cpu / max(sound_cpu, 1e-6))
    ratio = statistics.median(ratios)
    print(f"  {'every edge listed cpu / sound output cpu':<42} {ratio:5.2f}   (median of {len(ratios)} pairs; least "
          f"{min(ratios):.2f}, most {max(ratios):.2f})   {verdict_of(ratio, 'every edge listed cpu / sound output cpu')}")


def processor():
    """The processor's name and count, and the implementation of the steps
    that the checker takes on it (textio/fast_paths.h): AVX2 where the
    processor has AVX2, BMI1, BMI2 and POPCNT and the system keeps their
    registers, else SSE2 on x86-64."""
    name, count, flags = "unknown", 0, set()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                key, _, value = line.partition(":")
                key = key.strip()
                if key == "model name":
                    name = value.strip()
                    count += 1
                elif key == "flags" and not flags:
                    flags = set(value.split())
    except OSError:
        pass
    step = "AVX2" if {"avx", "avx2", "bmi1", "bmi2", "popcnt", "xsave"} <= flags else "SSE2"
    return f"{name}, {count} processors; the checker takes its {step} step"


def spread(values, digits=3):
    """A series as its median, least and most."""
    return (f"{statistics.median(values):.{digits}f} (least {min(values):.{digits}f}, "
            f"most {max(values):.{digits}f})")


def blanks_before(task, data):
    """The sound output of TASK after 64 MiB of blanks."""
    path = os.path.join(data, "blanks-before-mst")
    if not os.path.exists(path):
        with open(os.path.join(task, "mst"), "rb") as f:
            sound = f.read()
        with open(path, "wb") as f:
            f.write(BLANK_LINE * BLANK_LINES + sound)
    return path


def measure_against_old(build, old_build, old_name, task, data, repetitions):
    """In runs one right after the other, so that all meet the same load: the
    I/O floor, this checker by each implementation of its steps and the
    older one, both table passes, and this checker and the older one with 64
    MiB of blanks before the sound output; their processor time, and its
    ratios within each run."""
    files = [os.path.join(task, name) for name in ("input", "mst", "answer")]
    blanks = [files[0], blanks_before(task, data), files[2]]
    new = [os.path.join(build, "mstcheck"), str(POINTS_AWARDED)]
    old = [os.path.join(old_build, "mstcheck"), str(POINTS_AWARDED)]
    lanes = {
        "floor": ([os.path.join(build, "bench-read-floor"), files[0]], None),
        "mstcheck": (new + files, None),
        "sse2": (new + files, {"MSTCHECK_STEP": "sse2"}),
        "scalar": (new + files, {"MSTCHECK_STEP": "scalar"}),
        "old": (old + files, None),
        "table": (new + files, TABLE_PASS),
        "old table": (old + files, TABLE_PASS),
        "blanks": (new + blanks, None),
        "old blanks": (old + blanks, None),
        "blanks floor": ([os.path.join(build, "bench-read-floor"), blanks[1]], None),
    }
    names = list(lanes)
    print(f"\nprocessor time on the largest task against {old_name}, built beside, in runs of all {len(names)} in turn")
    print("  " + " ".join(f"{name:>10}" for name in ["run"] + names))
    cpu = {name: [] for name in names}
    for rep in range(max(repetitions, 5)):
        got = {}
        for name in in_turn(names, rep):
            argv, variables = lanes[name]
            got[name] = run(build, argv, env=variables)
            if name in ("floor", "blanks floor"):
                if got[name].status != 0:
                    sys.exit(f"bench-read-floor ended with status {got[name].status}")
            else:
                check(name, got[name])
            cpu[name].append(got[name].cpu)
        print("  " + " ".join(f"{x:>10}" for x in [str(rep + 1)] + [f"{got[n].cpu:.3f}" for n in names]))

    def paired(a, b):
        return [x / max(y, 1e-6) for x, y in zip(cpu[a], cpu[b])]
    print(f"  {'I/O floor cpu s':<44} {spread(cpu['floor'])}")
    for label, a, b, target in (
            ("mstcheck cpu / I/O floor cpu", "mstcheck", "floor", None),
            (f"{old_name} cpu / I/O floor cpu", "old", "floor", None),
            (f"mstcheck cpu / {old_name} cpu", "mstcheck", "old", "mstcheck cpu / old mstcheck cpu"),
            (f"SSE2 step cpu / {old_name} cpu", "sse2", "old", None),
            (f"scalar step cpu / {old_name} cpu", "scalar", "old", None),
            (f"table pass cpu / {old_name} table pass cpu", "table", "old table", "table pass cpu / old table pass cpu"),
            ("blanks before cpu / sound output cpu", "blanks", "mstcheck", "blanks before cpu / sound output cpu"),
            (f"{old_name}: blanks before / sound output", "old blanks", "old", None)):
        ratios = paired(a, b)
        verdict = verdict_of(statistics.median(ratios), target) if target else "no target"
        print(f"  {label:<44} {spread(ratios, 2)}   {verdict}")
    # What the blanks add, against what reading their file alone costs: the
    # system's copy of 64 MiB, whose cost moves with how the page cache
    # holds that file.
    added = [x - y for x, y in zip(cpu["blanks"], cpu["mstcheck"])]
    print(f"  {'blanks before cpu - sound output cpu, s':<44} {spread(added)}   no target")
    print(f"  {'the blanks file read alone (I/O floor), s':<44} {spread(cpu['blanks floor'])}   no target")


def wine_environment(prefix):
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", DISPLAY="")
    env.pop("WINESERVER", None)
    return env


def measure_windows(build, task, repetitions, exe, prefix, old_exe=None, old_name="old"):
    """mstcheck.exe under wine on the largest task: its processor time against
    the table pass's, forced in the same .exe, and its user time against the
    Linux build's, the three in turn. One wine server serves every run,
    started before them, so that no run pays for starting it."""
    env = wine_environment(prefix)
    os.makedirs(prefix, exist_ok=True)
    subprocess.run(["wineserver", "-p"], env=env, check=True)
    try:
        # Booting starts wine's background services now rather than in the
        # first timed run.
        boot = []
        if not os.path.exists(os.path.join(prefix, "system.reg")):
            print(f"\ncreating a wine prefix of about 0.6 GB in {prefix} (kept for the next run)", flush=True)
            boot = ["-i"]
        subprocess.run(["wineboot", *boot], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        files = [os.path.join(task, name) for name in ("input", "mst", "answer")]
        wine = ["/usr/bin/env", *(f"{k}={env[k]}" for k in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "DISPLAY")),
                "wine", exe, str(POINTS_AWARDED), *files]
        lanes = {"linux": ([os.path.join(build, "mstcheck"), str(POINTS_AWARDED), *files], None),
                 "windows": (wine, None), "windows table pass": (wine, TABLE_PASS)}
        if old_exe:
            lanes["windows old"] = ([*wine[:-5], old_exe, *wine[-4:]], None)
        print(f"\nthe Windows build under wine, on the largest task, in runs of {len(lanes)}")
        print(f"  {'run':<5} {'linux user s':>13} {'windows user s':>15} {'system s':>9} {'table user s':>13} "
              f"{'system s':>9}" + (f" {old_name + ' cpu s':>14}" if old_exe else ""))
        got_all = {name: [] for name in lanes}
        names = list(lanes)
        for rep in range(max(repetitions, 5)):
            got = {}
            for name in in_turn(names, rep):
                argv, variables = lanes[name]
                got[name] = run(build, argv, env=variables)
                check("mstcheck", got[name])
                got_all[name].append(got[name])
            print(f"  {rep + 1:<5} {got['linux'].user:13.3f} {got['windows'].user:15.3f} {got['windows'].system:9.3f} "
                  f"{got['windows table pass'].user:13.3f} {got['windows table pass'].system:9.3f}" +
                  (f" {got['windows old'].cpu:14.3f}" if old_exe else ""))
    finally:
        subprocess.run(["wineserver", "-k"], env=env)
    linux_user = statistics.median(r.user for r in got_all["linux"])
    windows_user = statistics.median(r.user for r in got_all["windows"])
    to_table = statistics.median(w.cpu / max(t.cpu, 1e-6) for w, t in zip(got_all["windows"],
                                                                           got_all["windows table pass"]))
    print(f"  medians: linux {linux_user:.3f} s, windows {windows_user:.3f} s of user time")
    print(f"  {'windows cpu / windows table pass cpu':<37} {to_table:6.2f}   (median of the runs' ratios)   "
          f"{verdict_of(to_table, 'windows cpu / windows table pass cpu')}")
    ratio = windows_user / linux_user
    print(f"  {'windows user / linux user':<37} {ratio:6.2f}   {verdict_of(ratio, 'windows user / linux user')}")
    if old_exe:
        ratios = [w.cpu / max(o.cpu, 1e-6) for w, o in zip(got_all["windows"], got_all["windows old"])]
        print(f"  {'windows cpu / ' + old_name + ' windows cpu':<37} {spread(ratios, 2)}   (wine's start "
              f"included)   {verdict_of(statistics.median(ratios), 'windows cpu / old windows cpu')}")


def measure_jury(build, task, repetitions):
    """Times "mstjury answer" and "mstjury validate" against the checker's
    table pass on TASK, which reads and keeps every edge as they do,
    alternating as measure does, and prints their ratios to its median wall
    time, measured in this same run, with the targets; the streaming checker
    beside them."""
    files = [os.path.join(task, name) for name in ("input", "mst", "answer")]
    jury = os.path.join(build, "mstjury")
    checker = [os.path.join(build, "mstcheck"), str(POINTS_AWARDED), *files]
    table = {
        "mstcheck": (checker, None),
        "table pass": (checker, TABLE_PASS),
        "answer": ([jury, "answer", files[0]], None),
        "validate": ([jury, "validate", files[0], files[2]], None),
    }
    # mstgen's reference breaks ties as mstjury does: the same edges.
    with open(files[2], "rb") as f:
        tree = b"".join(b"%d\n" % k for k in sorted(int(t) for t in f.read().split()))
    names = list(table)
    results = {name: [] for name in names}
    for rep in range(repetitions):
        for name in in_turn(names, rep):
            argv, variables = table[name]
            result = run(build, argv, env=variables)
            wrong = {"mstcheck": result.report != ACCEPTED, "table pass": result.report != ACCEPTED,
                     "answer": result.stdout != tree, "validate": not result.stdout.endswith(b": sound\n")}[name]
            if result.status != 0 or wrong:
                sys.exit(f"{name} ended with status {result.status}: {result.stdout[:200]!r}")
            results[name].append(result)
    print("\njury tools on the largest task, in the same run as the checker")
    print(f"  {'program':<17} {'wall s':>8} {'(least)':>8} {'peak MiB':>9}")
    medians = {}
    for name, runs in results.items():
        medians[name] = statistics.median(r.seconds for r in runs)
        label = name if name in ("mstcheck", "table pass") else f"mstjury {name}"
        print(f"  {label:<17} {medians[name]:8.3f} {min(r.seconds for r in runs):8.3f} "
              f"{max(r.peak_kib for r in runs) / 1024:9.1f}")
    for name in ("answer", "validate"):
        target = f"mstjury {name} / table pass"
        ratio = medians[name] / medians["table pass"]
        print(f"  {target:<30} {ratio:6.2f}   {verdict_of(ratio, target)}")


def heavier_tree(task, path):
    """A spanning tree of TASK that costs more than its minimum one: the
    reference with its cheapest edge swapped for the dearest edge that joins
    the two parts again, written to PATH once."""
    if os.path.exists(path):
        return path
    print("making a heavier tree of the largest task", flush=True)
    with open(os.path.join(task, "answer")) as f:
        tree = [int(t) for t in f.read().split()]
    with open(os.path.join(task, "input"), "rb") as f:
        nv = int(f.readline().split()[0])
        lines = f.readlines()
    ends = {k: tuple(int(t) for t in lines[k - 1].split()) for k in tree}
    cheapest = min(tree, key=lambda k: (ends[k][2], k))
    lead = list(range(nv + 1))

    def of(p):
        while lead[p] != p:
            lead[p] = lead[lead[p]]
            p = lead[p]
        return p

    for k in tree:
        if k != cheapest:
            lead[of(ends[k][0])] = of(ends[k][1])
    dearest, dearest_cost = 0, -1
    for k, line in enumerate(lines, 1):
        a, b, w = (int(t) for t in line.split())
        if w > dearest_cost and of(a) != of(b):
            dearest, dearest_cost = k, w
    with open(path, "w") as f:
        f.write(" ".join(str(k) for k in tree if k != cheapest) + " %d\n" % dearest)
    return path


def measure_explain(build, task, outputs, repetitions):
    """The processor time of "mstjury explain" on TASK against the checker's
    table pass, which explain runs inside itself before it computes the
    facts, in runs one right after the other; its peak memory. OUTPUTS:
    (name, contestant output, what explain's first line must be)."""
    jury = os.path.join(build, "mstjury")
    checker = os.path.join(build, "mstcheck")
    print("\nmstjury explain on the largest task, against the table pass in the same run")
    print(f"  {'output':<22} {'explain cpu s':>13} {'table cpu s':>12} {'ratio':>6} {'peak MiB':>9}")
    for name, output, first_line in outputs:
        files = [os.path.join(task, "input"), output, os.path.join(task, "answer")]
        ratios, explain_cpu, table_cpu, peak = [], [], [], 0
        for _ in range(repetitions):
            table = run(build, [checker, str(POINTS_AWARDED), *files], env=TABLE_PASS)
            explained = run(build, [jury, "explain", *files])
            if explained.status not in (0, 1) or not explained.stdout.startswith(first_line.encode("utf-8")):
                sys.exit(f"mstjury explain on {name} went wrong: status {explained.status}: "
                         f"{explained.stdout[:200]!r}")
            ratios.append(explained.cpu / table.cpu)
            explain_cpu.append(explained.cpu)
            table_cpu.append(table.cpu)
            peak = max(peak, explained.peak_kib / 1024)
        ratio = statistics.median(ratios)
        print(f"  {name:<22} {statistics.median(explain_cpu):13.3f} {statistics.median(table_cpu):12.3f} "
              f"{ratio:6.2f} {peak:9.1f}")
        print(f"    {'mstjury explain cpu / table pass cpu':<37} {ratio:6.2f}   "
              f"{verdict_of(ratio, 'mstjury explain cpu / table pass cpu')}")
        print(f"    {'mstjury explain peak MiB':<37} {peak:6.1f}   {verdict_of(peak, 'mstjury explain peak MiB')}")


JURY_PEAK_MIB = 110
JURY_LIMIT_MIB = 128


def text_after_every_edge_line(source, directory):
    """SOURCE's task with " x" after the numbers of every edge line, which
    the checker ignores and mstjury warns about: its reference is SOURCE's."""
    os.makedirs(directory, exist_ok=True)
    print(f"generating {os.path.basename(directory)}: {os.path.basename(source)} with text after every edge line",
          flush=True)
    with open(os.path.join(source, "input"), "rb") as f, open(os.path.join(directory, "input"), "wb") as out:
        out.write(f.readline())
        while True:
            lines = f.readlines(1 << 24)
            if not lines:
                break
            out.write(b"".join(line[:-1] + b" x\n" for line in lines))
    for name in ("answer", "mst"):
        with open(os.path.join(source, name), "rb") as f, open(os.path.join(directory, name), "wb") as out:
            out.write(f.read())


def run_jury_limited(argv, mib):
    """ARGV under an address-space limit of MIB: its status, standard output
    and the last line of its standard error."""
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (mib << 20, mib << 20))
    done = subprocess.run(argv, capture_output=True, preexec_fn=limit)
    return done.returncode, done.stdout, (done.stderr.splitlines() or [b""])[-1].decode(errors="replace")


def measure_jury_memory(build, shapes, repetitions):
    """The peak memory of "mstjury answer" and "mstjury validate" on the
    largest task in each of SHAPES, and whether each runs under an
    address-space limit, with the targets."""
    jury = os.path.join(build, "mstjury")
    print(f"\njury tools on the largest task by shape: peak memory (largest of {repetitions} runs), and a run "
          f"under an address-space limit of {JURY_LIMIT_MIB} MiB (prlimit --as)")
    print(f"  {'shape':<28} {'command':<9} {'peak MiB':>9}   {'target':<18} under {JURY_LIMIT_MIB} MiB")
    for shape, task in shapes:
        files = [os.path.join(task, name) for name in ("input", "mst", "answer")]
        with open(files[2], "rb") as f:
            tree = b"".join(b"%d\n" % k for k in sorted(int(t) for t in f.read().split()))
        for command, argv in (("answer", [jury, "answer", files[0]]),
                              ("validate", [jury, "validate", files[0], files[2]])):
            runs = [run(build, argv) for _ in range(repetitions)]
            right = (lambda out: out == tree) if command == "answer" else (lambda out: b": sound" in out)
            if any(r.status != 0 or not right(r.stdout) for r in runs):
                sys.exit(f"mstjury {command} on the {shape} task went wrong: status {runs[0].status}")
            mib = max(r.peak_kib for r in runs) / 1024
            status, out, err = run_jury_limited(argv, JURY_LIMIT_MIB)
            limited = "met" if status == 0 and right(out) else f"MISSED: status {status} {err}"
            print(f"  {shape:<28} {command:<9} {mib:9.1f}   <= {JURY_PEAK_MIB} MiB: {'met' if mib <= JURY_PEAK_MIB else 'MISSED':<6} "
                  f"{limited}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--repetitions", type=int, default=7)
    parser.add_argument("--windows-exe", help="mstcheck.exe, timed under wine against the Linux build")
    parser.add_argument("--wine-prefix", help="the wine prefix for --windows-exe")
    parser.add_argument("--old-build", help="an older build, whose mstcheck the targets on speed are paired against")
    parser.add_argument("--old-name", default="old", help="what to call the older build")
    parser.add_argument("--old-windows-exe", help="the older build's mstcheck.exe")
    args = parser.parse_args()
    print(f"processor: {processor()}")
    largest = os.path.join(args.data, "complete")
    mid = os.path.join(args.data, "mid")
    generate(args.build, largest, "-n", "4096", "-m", "all", "-s", "1")
    generate(args.build, mid, "-n", "4096", "-m", "1000000", "-s", "2")
    print(f"{args.repetitions} repetitions of each program, alternating; medians of the times "
          "(and the least wall time), the largest peak memory; ratios of median wall times")
    for title, task, with_targets in (("largest: complete graph on 4096 points, 8386560 edges", largest, True),
                                      ("mid: 4096 points, 1000000 random edges", mid, False)):
        medians = measure(args.build, task, args.repetitions)
        print_task(title, os.path.getsize(os.path.join(task, "input")), medians, with_targets)
    measure_against_floors(args.build, largest, args.repetitions)
    if args.old_build:
        measure_against_old(args.build, args.old_build, args.old_name, largest, args.data, args.repetitions)
    measure_oversized(args.build, largest, args.data, args.repetitions)
    if args.windows_exe:
        measure_windows(args.build, largest, args.repetitions, args.windows_exe, args.wine_prefix,
                        args.old_windows_exe, args.old_name)
    measure_jury(args.build, largest, args.repetitions)
    every_edge = oversized_outputs(largest, os.path.join(args.data, "oversized"))[1][2]
    heavier = heavier_tree(largest, os.path.join(args.data, "heavier-tree"))
    measure_explain(args.build, largest, [("sound", os.path.join(largest, "mst"), "1 - Все гаразд"),
                                          ("a heavier tree", heavier, "0 - Сума витрат"),
                                          ("every edge listed", every_edge, "0 - Кількість ребер 8386560")],
                    args.repetitions)
    equal = os.path.join(args.data, "complete-equal")
    text = os.path.join(args.data, "complete-text")
    generate(args.build, equal, "-n", "4096", "-m", "all", "-c", "0", "-s", "1")
    if not os.path.exists(os.path.join(text, "mst")):
        text_after_every_edge_line(largest, text)
    measure_jury_memory(args.build, [("plain", largest), ("all costs equal", equal),
                                     ("text after every edge line", text)], min(args.repetitions, 3))
    measure_tiny(args.build, args.data, args.repetitions)
    measure_limited(args.build, args.data)


if __name__ == "__main__":
    main()
