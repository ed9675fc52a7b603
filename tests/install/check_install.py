#!/usr/bin/env python3
"""Installs a build into a temporary prefix and runs what was installed.

  check_install.py --build BUILD_DIR [--config CONFIG]

The installed tree must hold bin/mstcheck, bin/mstjury, the README and the
example; the installed checker must accept the example's contestant output
(status 0, the report "10 - Все гаразд" in Windows-1251 and CR LF), and the
installed jury tool must find the example sound.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ACCEPTED = "10 - Все гаразд".encode("cp1251") + b"\r\n"
INSTALLED = ["bin/mstcheck", "bin/mstjury", "share/doc/mstcheck/README.md",
             "share/mstcheck/examples/input.txt", "share/mstcheck/examples/output.txt",
             "share/mstcheck/examples/answer.txt"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--config", default="")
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
    for p in problems:
        print(p)
    print("%d passed, %d failed" % (0 if problems else 1, 1 if problems else 0))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
