"""The judging systems' own code, for the judges lane: each pinned release
unpacked once into the lane's work folder. The tarballs are taken from the
folder that MSTCHECK_JUDGES_SOURCES names (by default ../shared/judges beside
the checkout, where CI has them), else downloaded from their public URLs
where a network allows. Before anything of a tarball is unpacked, its tree
is checked against the SHA-256 pinned below: a digest of the files' paths
below the top folder, contents and executable bits, not of the tarball's
bytes, which differ between a copy repacked under another top folder and
the archive that the URL gives. Where only part of a release is pinned
(DOMjudge's judgehost side), only that part is checked and unpacked. A
source that can be neither found nor downloaded skips the system, and
fails the lane when the environment variable CI is set.

  import sources
  top = sources.unpacked("dmoj", work)   # the unpacked tree's top folder

Nothing of these trees goes into the project: they live in the work folder
(build-judges/ by default), which is a build folder.
"""
import argparse
import hashlib
import os
import shutil
import sys
import tarfile
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.abspath(os.environ.get("MSTCHECK_JUDGES_SOURCES") or
                         os.path.join(HERE, "..", "..", "..", "shared", "judges"))
SKIP_STATUS = int(os.environ.get("MSTCHECK_SKIP_STATUS", "77"))
DOWNLOAD_SECONDS = 60

# The part of DOMjudge that its judgehost runs from.
DOMJUDGE_JUDGEHOST = ("COPYING", "COPYING.BSD", "COPYING.MIT", "Makefile", "Makefile.global", "README.md",
                      "bootstrap", "config.guess", "config.sub", "configure.ac", "etc", "install-sh", "judge", "lib")


class Pin:
    """A release: the tarball's name in FOLDER, its top folder once unpacked,
    its public URL at the pinned tag or commit, the SHA-256 of its tree
    (tree_sha256), and the paths below the top folder that are pinned, None
    for all."""

    def __init__(self, archive, top, url, sha256, only=None):
        self.archive, self.top, self.url, self.sha256, self.only = archive, top, url, sha256, only


PINNED = {
    "dmoj": Pin("dmoj-judge-server-5.0.0.tar.gz", "judge-server-5.0.0",
                "https://github.com/DMOJ/judge-server/archive/refs/tags/v5.0.0.tar.gz",
                "e9e4514c4db3c183cbd7765aaa50ab718283fb9cfa40107d08f44f6c1042fc00"),
    "isolate": Pin("isolate-2.6.tar.gz", "isolate-2.6",
                   "https://github.com/ioi/isolate/archive/refs/tags/v2.6.tar.gz",
                   "89034ddcfa49b5134e29eb3e5b103c2419e435f15489b5cc1437b7e4cda1a666"),
    "isolate-cms": Pin("isolate-758ab00.tar.gz", "isolate-758ab00",
                       "https://github.com/ioi/isolate/archive/758ab000e3a1bcf1e57ffddea2340ffa1a5af49b.tar.gz",
                       "b62c70a7a135f23b25fc6ac56e7d0e0a0cc652eb0f935351f40c4215a2983d77"),
    "cms": Pin("cms-1.5.1.tar.gz", "cms-1.5.1",
               "https://github.com/cms-dev/cms/archive/refs/tags/v1.5.1.tar.gz",
               "4b3e27edcb9094ea3daa8e6e7868a0e621f31e36f42a9bcb15a41e0d49e27d89"),
    "cms-main": Pin("cms-main-c3659b81.tar.gz", "cms-main-c3659b81",
                    "https://github.com/cms-dev/cms/archive/c3659b810cfd1fab37904f6c6148d460f2854eff.tar.gz",
                    "97bbb91876fcd27128c9e841ced1ab38efbe9d098d3e86870730c0a94c729cc3"),
    "domjudge": Pin("domjudge-9.0.0-judge.tar.gz", "domjudge-9.0.0",
                    "https://github.com/DOMjudge/domjudge/archive/refs/tags/9.0.0.tar.gz",
                    "1bc90575671a2961e300d13ec83933eb0e82ebc76b31d3bbd1ae7a4080259980", DOMJUDGE_JUDGEHOST),
    "problemtools": Pin("problemtools-1.20231016.tar.gz", "problemtools-1.20231016",
                        "https://github.com/Kattis/problemtools/archive/refs/tags/v1.20231016.tar.gz",
                        "5cc2c258ade031a62e1c6681e143419b4b314bd08bc894a9102da9ca98851229"),
    "testlib": Pin("testlib-1e4e8a2.tar.gz", "testlib-1e4e8a2",
                   "https://github.com/MikeMirzayanov/testlib/archive/1e4e8a24c79c6bad3becbdb5a332ffc352b7d5dd.tar.gz",
                   "cceef9d7926edeed2baf94feb1fd8a501ae25e631cfad7e863da95ff8594fbd4"),
    "bapctools": Pin("bapctools-b6e8c800.tar.gz", "bapctools-b6e8c800",
                     "https://github.com/RagnarGrootKoerkamp/BAPCtools/archive/b6e8c80063.tar.gz",
                     "229c9a12181f036f0f24261a07487fbb18886fc064fce86650056fbaeb56f87b"),
}


class Unavailable(Exception):
    """A pinned tarball that is neither in FOLDER nor to be downloaded."""


def below_top(member):
    """MEMBER's path below the tarball's top folder; None for the top itself."""
    parts = member.name.split("/", 1)
    return parts[1].rstrip("/") if len(parts) == 2 and parts[1].rstrip("/") else None


def pinned_members(t, only):
    """The members of tarball T that a pin covers: files and links below the
    top folder, within ONLY where it is given, and the folders above them."""
    for member in t.getmembers():
        path = below_top(member)
        if path is None:
            continue
        if only is not None and not any(path == p or path.startswith(p + "/") or p.startswith(path + "/")
                                        for p in only):
            continue
        yield path, member


def tree_sha256(t, only=None):
    """The SHA-256 of tarball T's tree: for each file and link a pin covers,
    sorted by path, the path, the SHA-256 of its content (or the link's
    target) and whether it is executable."""
    entries = []
    for path, member in pinned_members(t, only):
        if member.isfile():
            content = hashlib.sha256(t.extractfile(member).read()).hexdigest()
        elif member.issym() or member.islnk():
            content = "link " + member.linkname
        else:
            continue
        entries.append("%s\0%s\0%d\n" % (path, content, member.mode & 0o111 != 0))
    return hashlib.sha256("".join(sorted(entries)).encode()).hexdigest()


def downloaded(url, into):
    """URL's bytes in the file INTO; Unavailable when no network gives them."""
    partial = into + ".part"
    try:
        with urllib.request.urlopen(url, timeout=DOWNLOAD_SECONDS) as response, open(partial, "wb") as f:
            shutil.copyfileobj(response, f)
    except (urllib.error.URLError, OSError) as e:
        if os.path.exists(partial):
            os.remove(partial)
        raise Unavailable("not in %s, and its download from %s failed: %s" % (FOLDER, url, e)) from e
    os.replace(partial, into)
    return into


def pinned_tarball(name, work):
    """NAME's tarball, open, from FOLDER or downloaded into WORK, its tree
    checked; exits when it is not to be had or is not the pinned one."""
    pin = PINNED[name]
    path = os.path.join(FOLDER, pin.archive)
    try:
        if not os.path.exists(path):
            path = os.path.join(work, pin.archive)
            if not os.path.exists(path):
                downloaded(pin.url, path)
    except Unavailable as e:
        why = "its pinned source %s is %s (set MSTCHECK_JUDGES_SOURCES to the folder that holds it)" % (pin.archive, e)
        if os.environ.get("CI"):
            print("%s: %s; with CI set, a missing source fails the lane" % (name, why), flush=True)
            sys.exit(1)
        print("Skipping %s: %s" % (name, why), flush=True)
        sys.exit(SKIP_STATUS)
    t = tarfile.open(path)
    found = tree_sha256(t, pin.only)
    if found != pin.sha256:
        t.close()
        kept = "" if path.startswith(FOLDER + os.sep) else "; the download was removed"
        if kept:
            os.remove(path)
        print("%s: the tree of %s has SHA-256 %s, not the pinned %s: nothing of it was unpacked%s" %
              (name, path, found, pin.sha256, kept), flush=True)
        sys.exit(1)
    return t


def build_and_work(doc):
    """A runner's command line, --build BUILD --work WORK, as absolute paths;
    DOC is the runner's own, whose first paragraph describes it."""
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="a release build folder of the project")
    parser.add_argument("--work", required=True, help="the runner's scratch folder, kept for the next run")
    options = parser.parse_args()
    return os.path.abspath(options.build), os.path.abspath(options.work)


def unpacked(name, work):
    """The top folder of NAME's tree under WORK, unpacked on first use: what
    the pin covers, under the pin's top folder name."""
    pin = PINNED[name]
    os.makedirs(work, exist_ok=True)
    target = os.path.join(work, pin.top)
    done = target + ".unpacked"
    if os.path.exists(done):
        return target
    if os.path.exists(target):
        shutil.rmtree(target)
    with pinned_tarball(name, work) as t:
        # A tarball from a commit's URL has the full commit in its top folder.
        given = t.getmembers()[0].name.split("/")[0]
        staging = os.path.join(work, given)
        if os.path.exists(staging):
            shutil.rmtree(staging)
        t.extractall(work, members=[member for _, member in pinned_members(t, pin.only)])
    if given != pin.top:
        os.replace(staging, target)
    open(done, "w").close()
    return target
