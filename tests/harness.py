"""What the test runners share: the case folders of the end-to-end table, the
snapshot of a directory, the checks that hold for any run of the checker, and
the summary of a run.

A case folder (see tests/e2e/run_cases.py for what each file means) is read
by Case, which applies the fixture rule: the files of tests/e2e/fixture come
first, and its "args" stands for a case that has neither args nor cmdline,
unless the case's expect says "fixture: none". A folder that holds a file
"roles" instead is a table of cases (cases_in): each of its rows a kind of
file that is none to judge, given as each of the three files in turn.
"""
import argparse
import ast
import codecs
import glob
import hashlib
import os
import re
import stat
import subprocess
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURE = os.path.join(TOP, "tests", "e2e", "fixture")
RESERVED = {"args", "cmdline", "expect", "report.before", "setup"}

# The status of a runner that skipped everything it was given and failed
# nothing; ctest reads it through SKIP_RETURN_CODE (the CMake files take it
# from the line below).
SKIP_STATUS = 77
# The same for a runner of a lane's script (tools/test-judges), which names
# it in the environment.
LANE_SKIP_STATUS = int(os.environ.get("MSTCHECK_SKIP_STATUS", SKIP_STATUS))

ORIGIN_LINE = re.compile(rb"An unhandled exception occurred at \$[0-9A-F]{8} :")
# What wine itself says on standard error when it starts a program in the
# Windows directory, not in the working directory it was given.
WINE_FALLBACK_LINE = re.compile(rb"(?m)^wine: could not open working directory .*, starting in the Windows "
                                rb"directory\.\n")
STACK_LINE = re.compile(rb"  \$[0-9A-F]{8}")


def read_expect(folder):
    expect = {}
    with open(os.path.join(folder, "expect"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.strip():
                key, _, value = line.partition(": ")
                expect[key.strip()] = value
    return expect


def read_lines(path):
    """One argument a line; an empty line is an empty argument."""
    with open(path, "rb") as f:
        data = f.read()
    if not data:
        return []
    if data.endswith(b"\n"):
        data = data[:-1]
    return data.split(b"\n")


class Case:
    """A case folder as a runner sees it.

      name           the folder's name
      expect         the "key: value" lines of expect
      uses_fixture   whether the fixture's files are laid out first
      cmdline        the Windows command line as bytes (a last LF dropped),
                     or None
      args           the arguments as a list of bytes, or None for a case
                     that gives a cmdline instead
      files          name -> path of every file copied into the run
                     directory: the fixture's, then the case's own over them
      report_before  the path of report.before, or None
      setup          the path of setup, or None
    """

    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.name = os.path.basename(self.folder)
        self.expect = read_expect(self.folder)
        self.uses_fixture = self.expect.get("fixture") != "none"
        self.cmdline = None
        path = self._own("cmdline")
        if path:
            with open(path, "rb") as f:
                data = f.read()
            self.cmdline = data[:-1] if data.endswith(b"\n") else data
        path = self._own("args")
        if not path and self.cmdline is None:
            if not self.uses_fixture:
                raise ValueError("%s: no args, no cmdline and no fixture" % self.name)
            path = os.path.join(FIXTURE, "args")
        self.args = read_lines(path) if path else None
        self.files = {}
        for folder in ([FIXTURE] if self.uses_fixture else []) + [self.folder]:
            for name in sorted(os.listdir(folder)):
                if name not in RESERVED:
                    self.files[name] = os.path.join(folder, name)
        self.report_before = self._own("report.before")
        self.setup = self._own("setup")

    def _own(self, name):
        path = os.path.join(self.folder, name)
        return path if os.path.exists(path) else None

    def setup_command(self):
        """The command that runs the setup, or None."""
        return ["bash", "-eu", self.setup] if self.setup else None


# The fixture's argument of each file, and the verdict of a file that exists
# but cannot be opened.
ROLES = (
    ("in", 1, "0 - Неможливо відкрити вхідний файл"),
    ("out", 2, "0 - Неможливо відкрити вихідний файл"),
    ("ans", 3, "0 - Неможливо відкрити файл відповіді"),
)


class RoleCase(Case):
    """One row of a "roles" table as one of the three files: the fixture,
    with that file made the row's kind of file by a setup of the row's own
    (a link, a socket) or named by the row's name (CON on Windows)."""

    def __init__(self, folder, role, argument, verdict, kind, platform, how, what):
        self.folder = os.path.abspath(folder)
        self.name = "%s/%s-is-%s" % (os.path.basename(self.folder), role, kind)
        self.expect = {"status": "0", "report": verdict, "platform": platform}
        self.uses_fixture = True
        self.cmdline = None
        self.args = read_lines(os.path.join(FIXTURE, "args"))
        self.files = {name: os.path.join(FIXTURE, name) for name in sorted(os.listdir(FIXTURE))
                      if name not in RESERVED}
        self.report_before = None
        self.setup = None
        self._script = None
        if how == "name":
            self.args[argument] = what.encode()
        elif how == "link":
            self._script = 'rm "$0" && ln -s "$1" "$0"'
        elif how == "socket":
            self._script = 'rm "$0" && python3 -c "import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])" "$0"'
        else:
            raise ValueError("%s: no such way to make a file: %s" % (folder, how))
        self._role, self._what = role, what

    def setup_command(self):
        if self._script is None:
            return None
        return ["bash", "-euc", self._script, self._role, self._what]


class TableCase(Case):
    """One row of a "table" of cases on the fixture: a dict of the files
    that differ ("in", "out", "ans", as bytes) and the outcome, "report" (the
    verdict line) or "diag" (line 2 of the diagnostic of a stop)."""

    def __init__(self, folder, row):
        self.folder = os.path.abspath(folder)
        self.name = "%s/%s" % (os.path.basename(self.folder), row["name"])
        if "report" in row:
            self.expect = {"status": "0", "report": row["report"]}
        else:
            self.expect = {"status": "217", "diag": row["diag"]}
        self.uses_fixture = True
        self.cmdline = None
        self.args = read_lines(os.path.join(FIXTURE, "args"))
        self.files = {name: os.path.join(FIXTURE, name) for name in sorted(os.listdir(FIXTURE))
                      if name not in RESERVED}
        # A row's own files are bytes, not paths.
        self.files.update({name: row[name] for name in ("in", "out", "ans") if name in row})
        self.report_before = None
        self.setup = None


def table_rows(folder):
    """The rows of FOLDER's "table": a Python literal, a list of dicts."""
    with open(os.path.join(folder, "table"), encoding="utf-8") as f:
        return ast.literal_eval(f.read())


def cases_in(folder):
    """The cases of FOLDER: the folder itself, every row of its "table"
    (TableCase), or every row of its table "roles" (lines KIND PLATFORM HOW
    [WHAT]: HOW is "link" to WHAT, "socket", or "name", the file named WHAT)
    as each of the three files."""
    if os.path.exists(os.path.join(folder, "table")):
        return [TableCase(folder, row) for row in table_rows(folder)]
    table = os.path.join(folder, "roles")
    if not os.path.exists(table):
        return [Case(folder)]
    cases = []
    with open(table, encoding="utf-8") as f:
        rows = [line.split() for line in f if line.strip() and not line.startswith("#")]
    for role, argument, verdict in ROLES:
        for kind, platform, how, *what in rows:
            cases.append(RoleCase(folder, role, argument, verdict, kind, platform, how, what[0] if what else ""))
    return cases


def _constant(node):
    """An integer expression of literals, <<, *, + and -."""
    if isinstance(node, ast.Constant) and isinstance(node.value, int):
        return node.value
    if isinstance(node, ast.BinOp):
        operations = {ast.LShift: lambda a, b: a << b, ast.Mult: lambda a, b: a * b,
                      ast.Add: lambda a, b: a + b, ast.Sub: lambda a, b: a - b}
        for kind, apply in operations.items():
            if isinstance(node.op, kind):
                return apply(_constant(node.left), _constant(node.right))
    raise ValueError("not a plain integer expression: %s" % ast.dump(node))


def buffer_bytes():
    """The scanner's read buffer size, textio::BUFFER_BYTES, as the source
    defines it: cases about buffer ends follow it when it changes."""
    definition = re.compile(r"constexpr\s+[\w:]+\s+BUFFER_BYTES\s*=\s*([^;{}]+);")
    found = []
    for header in sorted(glob.glob(os.path.join(TOP, "textio", "**", "*.h"), recursive=True)):
        with open(header, encoding="utf-8") as f:
            found += definition.findall(f.read())
    if len(found) != 1:
        raise ValueError("%d definitions of BUFFER_BYTES under %s/textio" % (len(found), TOP))
    return _constant(ast.parse(found[0].strip(), mode="eval").body)


def snapshot(root):
    """Every entry below ROOT: its kind, mode and content digest, link
    target or device number. Only regular files are opened: a named pipe
    with no writer would wait for ever."""
    entries = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            if stat.S_ISREG(st.st_mode):
                digest = hashlib.sha1()
                try:
                    with open(path, "rb") as f:
                        for block in iter(lambda: f.read(1 << 20), b""):
                            digest.update(block)
                    what = ("file", st.st_mode, digest.hexdigest())
                except OSError as e:
                    what = ("file", st.st_mode, "unreadable: %s" % e.strerror)
            elif stat.S_ISLNK(st.st_mode):
                what = ("link", os.readlink(path))
            elif stat.S_ISDIR(st.st_mode):
                what = ("dir", st.st_mode)
            else:
                what = ("other", st.st_mode, st.st_rdev)
            entries[os.path.relpath(path, root)] = what
    return entries


def report_bytes(run_dir, name="report"):
    """The bytes of the report (or of the regular file NAME of the run
    directory), or None when it is no regular file."""
    path = os.path.join(run_dir, name)
    try:
        if not stat.S_ISREG(os.lstat(path).st_mode):
            return None
    except FileNotFoundError:
        return None
    with open(path, "rb") as f:
        return f.read()


def check_streams(code, status, stdout, stderr, problems):
    """Status as expected, nothing on standard error, and nothing on
    standard output on a verdict (STDOUT is None when it was not kept)."""
    if code != status:
        problems.append("status %d, expected %d" % (code, status))
    if stderr:
        problems.append("standard error: %r" % stderr[:200])
    if code == 0 and stdout:
        problems.append("standard output on a verdict: %r" % stdout[:200])


def check_diagnostic(stdout, expect, problems):
    """A diagnostic as status 217 writes it; EXPECT may name line 2 ("diag",
    or "diag-bytes" with \\xNN escapes) and the line count ("lines", the
    empty last line included)."""
    lines = stdout.split(b"\r\n")
    if lines[-1] != b"":
        problems.append("diagnostic does not end in CR LF: %r" % stdout[-40:])
        return
    lines = lines[:-1]
    # Line 2 may quote argument 1, which can hold any byte; the others cannot.
    fixed = lines[:1] + lines[2:]
    if b"\n" in b"".join(fixed) or b"\r" in b"".join(fixed):
        problems.append("diagnostic has a bare CR or LF")
    if len(lines) < 4:
        problems.append("diagnostic too short: %r" % stdout)
        return
    if not ORIGIN_LINE.fullmatch(lines[0]):
        problems.append("line 1: %r" % lines[0])
    if "diag" in expect and lines[1] != expect["diag"].encode("utf-8"):
        problems.append("line 2: %r, expected %r" % (lines[1], expect["diag"]))
    if "diag-bytes" in expect:
        wanted = codecs.escape_decode(expect["diag-bytes"].encode("ascii"))[0]
        if lines[1] != wanted:
            problems.append("line 2: %r, expected %r" % (lines[1], wanted))
    for i, line in enumerate(lines[2:-1], start=3):
        if not STACK_LINE.fullmatch(line):
            problems.append("line %d: %r" % (i, line))
    if lines[2][3:] != lines[0][36:44]:
        problems.append("line 3 does not repeat the origin of line 1")
    if lines[-1] != b"":
        problems.append("last line not empty: %r" % lines[-1])
    if "lines" in expect and len(lines) != int(expect["lines"]):
        problems.append("%d diagnostic lines, expected %s" % (len(lines), expect["lines"]))


def check_report(wanted, before, after, old_report, new_report, problems):
    """WANTED is "unchanged", "empty" or the verdict line as text, which the
    report holds in Windows-1251 with CR LF. BEFORE and AFTER are snapshots
    of the run directory."""
    if wanted == "unchanged":
        if before.get("report") != after.get("report"):
            problems.append("report changed: %r" % (new_report,))
    elif wanted == "empty":
        if new_report != b"":
            problems.append("report %r, expected an empty file (before: %r)" % (new_report, old_report))
    else:
        line = wanted.encode("cp1251") + b"\r\n"
        if new_report != line:
            problems.append("report %r, expected %r (before: %r)" % (new_report, line, old_report))


def check_untouched(before, after, problems, keep=("report",), where=""):
    """No entry but those of KEEP created, changed or removed between the
    snapshots BEFORE and AFTER."""
    for name in sorted(set(before) | set(after)):
        if name not in keep and before.get(name) != after.get(name):
            problems.append("%s%s was created, changed or removed" % (name, where))


# A command's prefix that runs it in a mount namespace of its own with /proc
# unmounted, as a sandbox without /proc would: WITHOUT_PROC + [program, ...].
WITHOUT_PROC = ["unshare", "-m", "--propagation", "private", "sh", "-c", 'umount -l /proc && exec "$@"', "sh"]


def can_unmount_proc():
    """Whether WITHOUT_PROC works here (root, and unshare)."""
    try:
        return subprocess.run(WITHOUT_PROC + ["test", "!", "-e", "/proc/self"], capture_output=True).returncode == 0
    except FileNotFoundError:
        return False


class Tally:
    """Prints a line per row and the summary; finish() gives the status:
    1 when a row failed, SKIP_STATUS when every row was skipped, else 0."""

    def __init__(self):
        self.passed = self.failed = self.skipped = 0

    def record(self, name, problems, notes=()):
        """A row that failed when it has PROBLEMS, each printed below it, then
        its NOTES."""
        self.verdict(not problems, name)
        for line in list(problems) + list(notes):
            print("    " + line)

    def verdict(self, ok, line):
        """A row whose LINE says it all, passed or failed."""
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        print(("ok   " if ok else "FAIL ") + line, flush=True)

    def skip(self, name, reason):
        self.skipped += 1
        print("skip %s: %s" % (name, reason))

    def finish(self):
        print("%d passed, %d failed, %d skipped" % (self.passed, self.failed, self.skipped))
        if self.failed:
            return 1
        return SKIP_STATUS if self.skipped and not self.passed else 0


def run_rows_beside_the_jury(doc, rows, tools_of, prefix, add_options=None, skip_reason=None):
    """The main of a table of ROWS that run the checker beside the jury's
    tools: the options --binary, --jury and --generator (and those that
    ADD_OPTIONS adds to the parser), then the rows to run, all by default.
    Each row runs in a scratch folder of its own, inside one named PREFIX...,
    with the tools that TOOLS_OF(options, scratch) gives; a row that gives
    None could not run here and is skipped for SKIP_REASON. Gives the
    status."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the checker")
    parser.add_argument("--jury", required=True, help="mstjury")
    parser.add_argument("--generator", required=True, help="mstgen")
    if add_options is not None:
        add_options(parser)
    parser.add_argument("rows", nargs="*", help="rows to run (default: all)")
    options = parser.parse_args()
    unknown = [r for r in options.rows if r not in rows]
    if unknown:
        parser.error("unknown rows: %s" % " ".join(unknown))
    tally = Tally()
    with tempfile.TemporaryDirectory(prefix=prefix) as scratch:
        tools = tools_of(options, scratch)
        for name in options.rows or rows:
            with tempfile.TemporaryDirectory(dir=scratch) as row_scratch:
                problems = rows[name](tools, row_scratch)
                if problems is None:
                    tally.skip(name, skip_reason or "it cannot run here")
                else:
                    tally.record(name, problems)
    return tally.finish()
