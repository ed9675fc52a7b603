#!/usr/bin/env python3
"""Runs end-to-end cases against a built checker.

A case is a folder, read by tests/harness.py. The files of fixture/ beside
this script (the example task as "in", "out" and "ans") are copied into the
run directory first, and its "args" stands for a case that has neither args
nor cmdline, unless the case says "fixture: none"; a setup may remove or
replace them. Then:
  args           the command-line arguments, one per line (an empty line is an
                 empty argument); the bytes are passed as they stand
  cmdline        Windows only, in place of args: the whole command line as the
                 program receives it, its name first (a last LF is dropped)
  expect         "key: value" lines:
                   status: 0 or 217
                   report: the verdict line in UTF-8 (written as Windows-1251
                           and CR LF), "unchanged" (the default for 217), or
                           "empty" (a file of no bytes)
                   report-bytes: the report's bytes as a bytes literal's
                           inside (\\xNN escapes), for a report cut short
                   report-as: the name the run leaves the report under, in
                           place of "report", for a name that Windows reads
                           as "report" (REPORT, say); the report, report-bytes
                           and "unchanged" then speak of that file, and no
                           "report" may appear
                   diag:   line 2 of the diagnostic (status 217)
                   diag-bytes: the same as a bytes literal's inside (\\xNN
                           escapes), for bytes that are not UTF-8 text
                   lines:  the number of diagnostic lines, the empty last one
                           included (status 217)
                   hold:   a file of the run directory that another process
                           holds open and locked while the checker runs
                           (flock on posix, an open with no sharing on
                           Windows)
                   platform: posix or windows, to run the case there only
                   limit:  resource limits of the run, "as=16M" (address
                           space), "fsize=0" (file size) or "nofile=4" (open
                           descriptors, standard input, output and error
                           among them), comma-separated; under wine a
                           file-size limit only
                   fixture: none, to start from an empty run directory
                   command-line: windows only: "utf-16", the args are UTF-8
                           text and the program is started with them in
                           UTF-16 (CreateProcessW), as a Windows parent
                           passes a name that no ANSI code page holds
                   leftover: windows only: "report-of-this-process", the
                           program is started suspended and an empty
                           report.PID.new, PID its own process id, is left
                           in the run directory before it goes on, as a
                           killed checker of that id would have left it; it
                           must be there, untouched, at the end (the
                           helper checks, then removes it)
                   mounts: "two-tmpfs": the run needs the folder that
                           MSTCHECK_TWO_TMPFS names, where the Windows lane
                           run as root mounts two tmpfs, a/ holding "in" and
                           its hard link "in-link", b/ holding "out", "in"
                           and "out" of one file index (the case is skipped
                           without it)
                   locale: the LANG and LC_ALL of the run; under wine they
                           choose the ANSI code page (C.UTF-8: 1252)
                   run-dir: the run directory's own name, "run" by default,
                           as a bytes literal's inside (\\xNN escapes)
                   run-dir-units: in place of run-dir, a name of "a"s as long
                           as makes the run directory's Windows name (Z: and
                           the host path) this many UTF-16 units
                   refused: windows only: the harness must refuse the run
                           directory, for this reason alone, and run nothing
                           ("access", "length" or "character", see below)
                   wine-fallback: windows only: wine cannot enter the run
                           directory, for this reason alone (as for
                           refused), and starts the program in its fallback
                           directory; the harness starts it through wine
                           itself, with the case's args, as a Linux judge
                           does, and the run must stop
  report.before  copied as "report" before the run
  setup          a bash script run with -eu in the run directory first
                 (CASE_DIR names the case folder, OUTSIDE a folder beside the
                 run directory, BUFFER_BYTES the size of the scanner's read
                 buffer as textio defines it), for files too large or too
                 odd to keep
  anything else  copied into the run directory under its own name

Every case also checks what must hold for any run: status 0 with nothing on
standard output, or 217 with a well-formed diagnostic; nothing on standard
error; no file of the run directory but "report", and nothing in OUTSIDE,
created, changed or removed.

The status is 1 when a case failed, 77 when every case given was skipped
(one of the other platform, say), else 0.

With --no-address-space-limit (a sanitized build, whose shadow memory no
address-space limit leaves room for) the cases with an "as" limit are
skipped.

With --platform windows the binary is a Windows program run through --launch
(wine) by --helper, which starts it with a command line built here: the
program's name, then each argument, in double quotes when it is empty or holds
a byte 1..32. An argument with a double quote cannot be passed that way. The
helper also holds the files of "hold".

Wine starts a program in C:\\ or in the Windows directory, and says nothing to
it, when it cannot enter the Unix working directory; the program then judges
what stands there and writes its report there, with status 0. So on Windows the
harness refuses, as a failure of the case that names why, and runs nothing in,
a run directory (after the case's setup) that
  access      the user running wine cannot both list and enter (wine opens
              the directory: the search right alone is not enough);
  length      whose Windows name (Z: and the host path), with a last
              backslash and the end NUL, passes MAX_PATH, 260 UTF-16 units;
  character   holds a character that Windows forbids in a name (<>:"|?*\\
              and bytes 1..31) or bytes that are not UTF-8, or has a
              component that ends in "." or " ", which Windows drops: wine
              would enter the directory of the shorter name, if one exists.
The helper also checks, inside wine, that it was started in the run directory,
and after each run the harness looks for anything new in wine's fallback
directories (C:\\ and C:\\windows of WINEPREFIX, default ~/.wine): either
fails the case loudly, as a report from elsewhere. A case that says
"wine-fallback" runs in such a directory on purpose, with no helper between:
the program must find itself in a fallback directory and stop there, writing
nothing; wine's own line saying that it starts the program in the Windows
directory may stand on standard error.
"""
import argparse
import codecs
import fcntl
import os
import re
import resource
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

LIMITS = {"as": resource.RLIMIT_AS, "fsize": resource.RLIMIT_FSIZE, "nofile": resource.RLIMIT_NOFILE}
UNITS = {"": 1, "K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
TIME_LIMIT = 120


def read_limits(expect):
    """The resource limits a case asks for, as (resource, bytes) pairs."""
    limits = []
    for item in filter(None, expect.get("limit", "").split(",")):
        name, _, value = item.strip().partition("=")
        match = re.fullmatch(r"(\d+)([KMG]?)", value)
        if name not in LIMITS or not match:
            raise ValueError("bad limit %r" % item)
        limits.append((LIMITS[name], int(match.group(1)) * UNITS[match.group(2)]))
    return limits


class Unrunnable(Exception):
    """The case cannot be run on this lane as it stands."""


def windows_path(path):
    """The name of a host path under wine, whose drive Z: is the host's root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def utf16_units(text):
    return len(text.encode("utf-16-le", "surrogatepass")) // 2


# Measured under wine 8.0: a working directory whose Windows name is 258
# units long is entered, one of 259 is not (with its last backslash and
# the NUL, 261 > MAX_PATH).
MAX_PATH = 260
WINDOWS_FORBIDDEN = set(b'<>:"|?*\\') | set(range(1, 32))
HELPER_FAILED = 250


def windows_refusal(run_dir):
    """Why wine would not start a program in RUN_DIR, as (reason, text)
    pairs; empty when it would."""
    found = []
    host = os.fsencode(os.path.realpath(run_dir))
    try:
        name = windows_path(host.decode("utf-8"))
    except UnicodeDecodeError:
        found.append(("character", "its path %r is not UTF-8, so its Windows name is not known" % host))
        name = None
    for part in filter(None, host.split(b"/")):
        bad = sorted(set(part) & WINDOWS_FORBIDDEN)
        if bad:
            found.append(("character", "%r holds %s, which Windows forbids in a name"
                          % (part, ", ".join(repr(bytes([b])) for b in bad))))
        elif part.endswith((b".", b" ")):
            found.append(("character", "%r ends in %r, which Windows drops from a name"
                          % (part, part[-1:])))
    if name is not None and utf16_units(name) + 2 > MAX_PATH:
        found.append(("length", "its Windows name is %d UTF-16 units long, and with a last backslash and "
                      "the NUL passes MAX_PATH (%d)" % (utf16_units(name), MAX_PATH)))
    if not os.access(run_dir, os.R_OK | os.X_OK):
        found.append(("access", "this user (uid %d), who runs wine, cannot both list and enter it" % os.getuid()))
    return found


class WineFallbacks:
    """The directories wine starts a program in when it cannot enter its
    working directory: C:\\ when the directory cannot be opened, the Windows
    directory when its name cannot be made; both measured."""

    def __init__(self):
        prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
        drive_c = os.path.join(prefix, "dosdevices", "c:")
        if not os.path.isdir(drive_c):
            drive_c = os.path.join(prefix, "drive_c")
        if not os.path.isdir(drive_c):
            raise SystemExit("no wine prefix with a drive C: at %s, whose fallback directories the lane "
                             "must watch: create it first (wineboot -i)" % prefix)
        self.folders = [os.path.realpath(drive_c), os.path.realpath(os.path.join(drive_c, "windows"))]

    def snapshot(self):
        entries = {}
        for folder in self.folders:
            for entry in os.scandir(folder):
                st = entry.stat(follow_symlinks=False)
                entries[entry.path] = (st.st_ino, st.st_size, st.st_mtime_ns)
        return entries

    def landed(self, before):
        """What appeared in the fallback directories since BEFORE, or a
        report there that changed."""
        after = self.snapshot()
        problems = []
        for path in sorted(after):
            is_report = os.path.basename(path).lower().startswith("report")
            if path not in before or (is_report and before[path] != after[path]):
                problems.append("%s was written in wine's fallback directory: the run did not happen in the "
                                "run directory, its result comes from elsewhere" % path)
        return problems


def windows_word(arg):
    if b'"' in arg:
        raise Unrunnable("argument %r holds a double quote, which no Windows command line passes" % arg)
    if not arg or any(1 <= b <= 32 for b in arg):
        return b'"' + arg + b'"'
    return arg


def windows_command_line(case, binary):
    if case.cmdline is not None:
        return case.cmdline
    name = os.path.basename(binary).encode()
    return b" ".join(windows_word(w) for w in [name] + case.args)


def limit_setter(limits):
    """What sets LIMITS in the child before it starts, or None."""
    if not limits:
        return None

    def apply():
        for which, value in limits:
            resource.setrlimit(which, (value, value))
    return apply


class Lane:
    """What a lane checks around a run besides the checker's own results."""

    def refusal(self, run_dir):
        """Why the run directory cannot be used, as (reason, text) pairs."""
        return []

    def watch(self):
        return None

    def landed(self, watched):
        """Problems of a run that happened elsewhere than in its directory."""
        return []

    def harness_failure(self, result):
        return None

    def unstartable(self, limits):
        """Why the checker cannot even start under LIMITS, or None."""
        return None


class PosixLane(Lane):
    def __init__(self, launch, binary):
        self.launch = launch
        self.binary = binary
        self.starts = {}

    def unstartable(self, limits):
        # A dynamically linked build (a sanitized one) needs a descriptor
        # for its loader before the checker runs at all: with no arguments
        # the checker gives its diagnostic, or never started.
        if not any(which == resource.RLIMIT_NOFILE for which, _ in limits):
            return None
        key = tuple(limits)
        if key not in self.starts:
            with tempfile.TemporaryDirectory(prefix="mstcheck-") as scratch:
                done = subprocess.run(self.launch + [self.binary], cwd=scratch, stdin=subprocess.DEVNULL,
                                      preexec_fn=limit_setter(limits), capture_output=True, timeout=TIME_LIMIT)
            self.starts[key] = done.returncode == 217
        return None if self.starts[key] else "the program does not start under this descriptor limit: its " \
                                               "loader needs the descriptor (a dynamically linked build)"

    def command(self, case, scratch, run_dir):
        if case.cmdline is not None:
            raise Unrunnable("a command line is for Windows only")
        return self.launch + [self.binary] + case.args

    def limited(self, limits):
        return limit_setter(limits)

    def hold(self, path):
        holder = open(path, "rb")
        fcntl.flock(holder, fcntl.LOCK_EX)
        return holder.close


class WindowsLane(Lane):
    def __init__(self, launch, binary, helper):
        self.launch = launch
        self.binary = binary
        self.helper = helper
        self.fallbacks = WineFallbacks()

    def command(self, case, scratch, run_dir):
        path = os.path.join(scratch, "command")
        run_dir_name = windows_path(os.path.realpath(run_dir)).encode("utf-8")
        with open(path, "wb") as f:
            f.write(run_dir_name + b"\n" + windows_path(self.binary).encode() + b"\n"
                    + windows_command_line(case, self.binary))
        wide = case.expect.get("command-line") == "utf-16"
        leftover = case.expect.get("leftover")
        if leftover not in (None, "report-of-this-process") or (leftover and wide):
            raise ValueError("bad leftover %r" % leftover)
        action = "run-left" if leftover else "runw" if wide else "run"
        return self.launch + [self.helper, action, windows_path(path)]

    def limited(self, limits):
        # Wine reserves far more address space than any limit a case sets;
        # a file-size limit reaches the program, which inherits it.
        if any(which != resource.RLIMIT_FSIZE for which, _ in limits):
            raise Unrunnable("under wine only a file-size limit can be set")
        return limit_setter(limits)

    def started_by_wine(self, case):
        """The command that starts the program through wine alone: wine
        builds its command line from the arguments."""
        if case.cmdline is not None:
            raise Unrunnable("a run that wine starts itself takes args, not a cmdline")
        return self.launch + [self.binary] + case.args

    def refusal(self, run_dir):
        return windows_refusal(run_dir)

    def watch(self):
        return self.fallbacks.snapshot()

    def landed(self, watched):
        return self.fallbacks.landed(watched)

    def harness_failure(self, result):
        # Wine may have said before the helper what went wrong.
        if result.returncode == HELPER_FAILED and re.search(rb"(?m)^winhelper: ", result.stderr):
            said = result.stderr.decode("utf-8", "replace").strip().splitlines()
            return "the harness's helper stopped the run: " + " / ".join(said)
        return None

    def hold(self, path):
        holder = subprocess.Popen(self.launch + [self.helper, "hold", windows_path(path)],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        if holder.stdout.readline() != b"held\n":
            holder.kill()
            holder.wait()
            raise Unrunnable("the helper could not hold %s" % path)

        def release():
            holder.stdin.close()
            holder.wait(timeout=TIME_LIMIT)
        return release


def prepare(case, run_dir, outside, buffer_bytes):
    """Lays out the run directory; returns the problems of a failed setup."""
    for name, path in case.files.items():
        if isinstance(path, bytes):
            with open(os.path.join(run_dir, name), "wb") as f:
                f.write(path)
        else:
            shutil.copy(path, os.path.join(run_dir, name))
    if case.report_before:
        shutil.copy(case.report_before, os.path.join(run_dir, "report"))
    setup = case.setup_command()
    if setup:
        env = dict(os.environ, CASE_DIR=case.folder, OUTSIDE=outside, BUFFER_BYTES=str(buffer_bytes))
        done = subprocess.run(setup, cwd=run_dir, env=env, stdin=subprocess.DEVNULL)
        if done.returncode != 0:
            return ["setup ended with status %d" % done.returncode]
    return []


def run_dir_name(expect, scratch):
    """The run directory's own name, as bytes."""
    if "run-dir-units" in expect:
        # Z:, the scratch folder and a backslash before the name.
        count = int(expect["run-dir-units"]) - utf16_units(windows_path(os.path.realpath(scratch))) - 1
        if not 1 <= count <= 255:
            raise Unrunnable("no name of 1 to 255 bytes makes the run directory %s units long under %s"
                             % (expect["run-dir-units"], scratch))
        return b"a" * count
    name = codecs.escape_decode(expect.get("run-dir", "run").encode("utf-8"))[0]
    if not name or b"/" in name or name in (b".", b".."):
        raise ValueError("bad run-dir %r" % name)
    return name



def check_refusal(refusal, wanted):
    """The problems of a case the lane refused, or of one it had to refuse."""
    reasons = sorted({reason for reason, _ in refusal})
    texts = "; ".join(text for _, text in refusal)
    if wanted is None:
        return ["the harness refuses the run directory and runs nothing in it: " + texts]
    if reasons != [wanted]:
        return ["the harness must refuse the run directory for %s alone; it %s" % (
            wanted, "refuses it for " + ", ".join(reasons) + ": " + texts if reasons else "would run the case")]
    return []


def check_fallback(refusal, wanted):
    """The problems of a case that wine must start in its fallback
    directory, for the reason WANTED alone."""
    reasons = sorted({reason for reason, _ in refusal})
    if reasons != [wanted]:
        return ["wine must be unable to enter the run directory for %s alone; %s" % (
            wanted, "it is for " + ", ".join(reasons) + ": " + "; ".join(text for _, text in refusal)
            if reasons else "it can enter it")]
    return []


def listable(run_dir, take):
    """TAKE(RUN_DIR) with the read right on RUN_DIR, which a setup may have
    taken from the user that runs wine and the harness alike."""
    if os.access(run_dir, os.R_OK):
        return take(run_dir)
    mode = stat.S_IMODE(os.stat(run_dir).st_mode)
    os.chmod(run_dir, mode | stat.S_IRUSR)
    try:
        return take(run_dir)
    finally:
        os.chmod(run_dir, mode)


def run_case(case, lane, buffer_bytes):
    expect = case.expect
    # The run directory holds only what the case puts there; what the lane
    # needs besides lives next to it, and so do the files of OUTSIDE, which
    # stand for files of the judge that a run must never touch.
    with tempfile.TemporaryDirectory(prefix="mstcheck-") as scratch:
        try:
            run_dir = os.fsdecode(os.path.join(os.fsencode(scratch), run_dir_name(expect, scratch)))
        except Unrunnable as e:
            return [str(e)]
        outside = os.path.join(scratch, "outside")
        os.mkdir(run_dir)
        os.mkdir(outside)
        try:
            return run_in(case, lane, buffer_bytes, scratch, run_dir, outside)
        finally:
            # A setup may take the rights away that the clean-up needs.
            if os.path.isdir(run_dir):
                os.chmod(run_dir, 0o700)


def run_environment(expect):
    locale = expect.get("locale")
    return dict(os.environ, LANG=locale, LC_ALL=locale) if locale else None


def run_in(case, lane, buffer_bytes, scratch, run_dir, outside):
    expect = case.expect
    problems = prepare(case, run_dir, outside, buffer_bytes)
    if problems:
        return problems
    refusal = lane.refusal(run_dir)
    fallback = expect.get("wine-fallback")
    if fallback:
        problems = check_fallback(refusal, fallback)
        if problems:
            return problems
    elif refusal or "refused" in expect:
        return check_refusal(refusal, expect.get("refused"))
    report_name = expect.get("report-as", "report")
    before = listable(run_dir, harness.snapshot)
    outside_before = harness.snapshot(outside)
    old_report = harness.report_bytes(run_dir, report_name)
    try:
        command = lane.started_by_wine(case) if fallback else lane.command(case, scratch, run_dir)
        limit = lane.limited(read_limits(expect))
        release = lane.hold(os.path.join(run_dir, expect["hold"])) if "hold" in expect else None
    except Unrunnable as e:
        return [str(e)]
    watched = lane.watch()
    try:
        result = subprocess.run(command, cwd=run_dir, stdin=subprocess.DEVNULL, preexec_fn=limit,
                                capture_output=True, timeout=TIME_LIMIT, env=run_environment(expect))
    except subprocess.TimeoutExpired:
        return ["no end within %d seconds" % TIME_LIMIT]
    finally:
        if release:
            release()
    # Told first: a result from another directory makes the rest meaningless.
    problems = lane.landed(watched)
    failure = lane.harness_failure(result)
    if failure:
        return problems + [failure]
    after = listable(run_dir, harness.snapshot)
    outside_after = harness.snapshot(outside)
    new_report = harness.report_bytes(run_dir, report_name)

    status = int(expect.get("status", "0"))
    stderr = harness.WINE_FALLBACK_LINE.sub(b"", result.stderr) if fallback else result.stderr
    harness.check_streams(result.returncode, status, result.stdout, stderr, problems)
    if status == 217:
        harness.check_diagnostic(result.stdout, expect, problems)
    if "report-bytes" in expect:
        wanted = codecs.escape_decode(expect["report-bytes"].encode("ascii"))[0]
        if new_report != wanted:
            problems.append("%s %r, expected %r (before: %r)" % (report_name, new_report, wanted, old_report))
    else:
        harness.check_report(expect.get("report", "unchanged"), {"report": before.get(report_name)},
                             {"report": after.get(report_name)}, old_report, new_report, problems)
    harness.check_untouched(before, after, problems, keep=(report_name,))
    harness.check_untouched(outside_before, outside_after, problems, keep=(),
                            where=" outside the run directory")
    return problems


def skip_reason(case, platform, address_space_limit):
    """Why the case does not run on this lane, or None."""
    expect = case.expect
    if not address_space_limit and "as=" in expect.get("limit", ""):
        return "an address-space limit, which this build cannot run under"
    wanted = expect.get("platform", platform)
    if wanted != platform:
        return "for %s only" % wanted
    if expect.get("mounts") == "two-tmpfs" and "MSTCHECK_TWO_TMPFS" not in os.environ:
        return "two tmpfs mounts, which only the Windows lane run as root makes"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the checker to run")
    parser.add_argument("--launch", default="", help="command that runs the binary, e.g. wine")
    parser.add_argument("--platform", default="posix", choices=["posix", "windows"])
    parser.add_argument("--helper", help="the Windows helper program (with --platform windows)")
    parser.add_argument("--no-address-space-limit", action="store_true",
                        help="skip the cases that limit the address space")
    parser.add_argument("cases", nargs="+", help="case folders")
    options = parser.parse_args()
    launch = shlex.split(options.launch)
    binary = os.path.abspath(options.binary)
    if options.platform == "windows":
        if not options.helper:
            parser.error("--platform windows needs --helper")
        lane = WindowsLane(launch, binary, os.path.abspath(options.helper))
    else:
        lane = PosixLane(launch, binary)
    buffer_bytes = harness.buffer_bytes()
    tally = harness.Tally()
    for folder in options.cases:
        for case in harness.cases_in(folder):
            reason = skip_reason(case, options.platform, not options.no_address_space_limit) or \
                lane.unstartable(read_limits(case.expect))
            if reason:
                tally.skip(case.name, reason)
            else:
                tally.record(case.name, run_case(case, lane, buffer_bytes))
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
