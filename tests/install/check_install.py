#!/usr/bin/env python3
"""Installs a build into a temporary prefix and runs what was installed.

  check_install.py --build BUILD_DIR [--config CONFIG] [--static]

The installed tree must hold the checker, the jury tool, the generator and
the adapters in bin/, the README, the example and the adapters' single
source files; the installed checker must accept the example's contestant
output (status 0, the report "10 - Все гаразд" in Windows-1251 and CR LF),
the installed testlib adapter too ("ok" and status 0), the installed jury
tool must find the example sound, and the generator must print its usage.
With --static every installed program must be statically linked (no
program interpreter in its ELF header).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ACCEPTED = "10 - Все гаразд".encode("cp1251") + b"\r\n"
PROGRAMS = ["bin/mstcheck", "bin/mstjury", "bin/mstgen", "bin/mstcheck-testlib", "bin/mstcheck-ejudge",
            "bin/mstcheck-kattis", "bin/mstcheck-cms"]
INSTALLED = PROGRAMS + ["share/doc/mstcheck/README.md", "share/mstcheck/examples/input.txt",
                        "share/mstcheck/examples/output.txt", "share/mstcheck/examples/answer.txt",
                        "share/mstcheck/single/mstcheck-testlib.cpp", "share/mstcheck/single/mstcheck-kattis.cpp",
                        "share/mstcheck/single/mstcheck-cms.cpp"]
PT_INTERP = 3


def has_interpreter(path):
    """Whether the ELF file at PATH names a program interpreter, which only
    a dynamically linked program does."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise ValueError("%s is not a little-endian 64-bit ELF file" % path)
    phoff = int.from_bytes(data[0x20:0x28], "little")
    phentsize = int.from_bytes(data[0x36:0x38], "little")
    phnum = int.from_bytes(data[0x38:0x3A], "little")
    return any(int.from_bytes(data[phoff + i * phentsize:phoff + i * phentsize + 4], "little") == PT_INTERP
               for i in range(phnum))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--config", default="")
    parser.add_argument("--static", action="store_true", help="the programs must be statically linked")
    parser.add_argument("--dynamic", action="append", default=[],
                        help="a program linked to a shared library on purpose (bin/NAME), with --static")
    options = parser.parse_args()
    problems = []
    with tempfile.TemporaryDirectory(prefix="mstcheck-install-") as scratch:
        prefix = os.path.join(scratch, "prefix")
        command = ["cmake", "--install", options.build, "--prefix", prefix]
        if options.config:
            command += ["--config", options.config]
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0:
            print("cmake --install failed:\n" + done.stdout + done.stderr)
            return 1
        for name in INSTALLED:
            if not os.path.isfile(os.path.join(prefix, name)):
                problems.append("not installed: " + name)
        examples = os.path.join(prefix, "share", "mstcheck", "examples")
        run = os.path.join(scratch, "run")
        if not problems:
            shutil.copytree(examples, run)
            judged = subprocess.run([os.path.join(prefix, "bin", "mstcheck"), "10", "input.txt", "output.txt",
                                     "answer.txt"], cwd=run, capture_output=True, stdin=subprocess.DEVNULL)
            report_path = os.path.join(run, "report")
            report = open(report_path, "rb").read() if os.path.exists(report_path) else None
            if judged.returncode != 0 or report != ACCEPTED:
                problems.append("installed mstcheck: status %d, report %r" % (judged.returncode, report))
            validated = subprocess.run([os.path.join(prefix, "bin", "mstjury"), "validate", "input.txt", "answer.txt"],
                                       cwd=run, capture_output=True, stdin=subprocess.DEVNULL)
            if validated.returncode != 0:
                problems.append("installed mstjury validate: status %d, %r" % (validated.returncode, validated.stdout))
            adapted = subprocess.run([os.path.join(prefix, "bin", "mstcheck-testlib"), "input.txt", "output.txt",
                                      "answer.txt"], cwd=run, capture_output=True, stdin=subprocess.DEVNULL)
            if adapted.returncode != 0 or not adapted.stderr.startswith(b"ok "):
                problems.append("installed mstcheck-testlib: status %d, %r" % (adapted.returncode, adapted.stderr))
            usage = subprocess.run([os.path.join(prefix, "bin", "mstgen"), "--help"], capture_output=True,
                                   stdin=subprocess.DEVNULL)
            if usage.returncode != 0 or b"disconnected" not in usage.stdout:
                problems.append("installed mstgen --help: status %d, %r" % (usage.returncode, usage.stdout[:200]))
        if options.static and not problems:
            for name in PROGRAMS:
                if name not in options.dynamic and has_interpreter(os.path.join(prefix, name)):
                    problems.append("%s is linked dynamically" % name)
    for p in problems:
        print(p)
    print("%d passed, %d failed" % (0 if problems else 1, 1 if problems else 0))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
