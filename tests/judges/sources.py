"""The judging systems' own code, for the judges lane: each pinned release
unpacked once into the lane's work folder, from ../shared/judges beside the
checkout, or, where that folder is not there, cloned at the same tag.

  import sources
  top = sources.unpacked("dmoj", work)   # the unpacked tree's top folder

Nothing of these trees goes into the project: they live in the work folder
(build-judges/ by default), which is a build folder.
"""
import argparse
import os
import subprocess
import tarfile

HERE = os.path.dirname(os.path.abspath(__file__))
SHARED = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "judges"))

# name: (archive in SHARED, its top folder, repository, tag or commit)
PINNED = {
    "dmoj": ("dmoj-judge-server-5.0.0.tar.gz", "judge-server-5.0.0",
             "https://github.com/DMOJ/judge-server", "v5.0.0"),
    "isolate": ("isolate-2.6.tar.gz", "isolate-2.6", "https://github.com/ioi/isolate", "v2.6"),
    "isolate-cms": ("isolate-758ab00.tar.gz", "isolate-758ab00", "https://github.com/ioi/isolate",
                    "758ab000e3a1bcf1e57ffddea2340ffa1a5af49b"),
    "cms": ("cms-1.5.1.tar.gz", "cms-1.5.1", "https://github.com/cms-dev/cms", "v1.5.1"),
    "cms-main": ("cms-main-c3659b81.tar.gz", "cms-main-c3659b81", "https://github.com/cms-dev/cms",
                 "c3659b810cfd1fab37904f6c6148d460f2854eff"),
    "domjudge": ("domjudge-9.0.0-judge.tar.gz", "domjudge-9.0.0", "https://github.com/DOMjudge/domjudge",
                 "9.0.0"),
    "problemtools": ("problemtools-1.20231016.tar.gz", "problemtools-1.20231016",
                     "https://github.com/Kattis/problemtools", "v1.20231016"),
    "testlib": ("testlib-1e4e8a2.tar.gz", "testlib-1e4e8a2", "https://github.com/MikeMirzayanov/testlib",
                "1e4e8a24c79c6bad3becbdb5a332ffc352b7d5dd"),
    "bapctools": ("bapctools-b6e8c800.tar.gz", "bapctools-b6e8c800",
                  "https://github.com/RagnarGrootKoerkamp/BAPCtools", "b6e8c80063"),
}


def build_and_work(doc):
    """A runner's command line, --build BUILD --work WORK, as absolute paths;
    DOC is the runner's own, whose first paragraph describes it."""
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="a release build folder of the project")
    parser.add_argument("--work", required=True, help="the runner's scratch folder, kept for the next run")
    options = parser.parse_args()
    return os.path.abspath(options.build), os.path.abspath(options.work)


def unpacked(name, work):
    """The top folder of NAME's tree under WORK, unpacked (or cloned) on first use."""
    archive, top, repository, tag = PINNED[name]
    os.makedirs(work, exist_ok=True)
    target = os.path.join(work, top)
    done = target + ".unpacked"
    if os.path.exists(done):
        return target
    pinned = os.path.join(SHARED, archive)
    if os.path.exists(pinned):
        with tarfile.open(pinned) as t:
            t.extractall(work)
    else:
        subprocess.run(["git", "init", "-q", target], check=True)
        subprocess.run(["git", "-C", target, "fetch", "-q", "--depth", "1", repository, tag], check=True)
        subprocess.run(["git", "-C", target, "checkout", "-q", "FETCH_HEAD"], check=True)
    open(done, "w").close()
    return target
