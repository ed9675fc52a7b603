"""The judging systems' own code, for the judges lane: each pinned release
unpacked once into the lane's work folder. The tarballs are taken from the
folder that MSTCHECK_JUDGES_SOURCES names (by default ../shared/judges beside
the checkout, where CI has them), else downloaded from their public URLs
where a network allows; each is checked against its SHA-256 below before
anything of it is unpacked. A source that can be neither found nor
downloaded skips the system, and fails the lane when the environment
variable CI is set.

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

# name: (tarball in FOLDER, its top folder, public URL at the pinned tag or
# commit, SHA-256 of the tarball)
PINNED = {
    "dmoj": ("dmoj-judge-server-5.0.0.tar.gz", "judge-server-5.0.0",
             "https://github.com/DMOJ/judge-server/archive/refs/tags/v5.0.0.tar.gz",
             "629de2946586c3fe956189c2f82a5a2583693fb8561279516e347c92e238a478"),
    "isolate": ("isolate-2.6.tar.gz", "isolate-2.6",
                "https://github.com/ioi/isolate/archive/refs/tags/v2.6.tar.gz",
                "c739952a307bba59daf13db6d0a22bd4d18d14ba4290c162861c446ceb006ee7"),
    "isolate-cms": ("isolate-758ab00.tar.gz", "isolate-758ab00",
                    "https://github.com/ioi/isolate/archive/758ab000e3a1bcf1e57ffddea2340ffa1a5af49b.tar.gz",
                    "56f53aea7dba161c257119935d0cb9e935bb7bd4be9ce62a6fa75eb52fae50cd"),
    "cms": ("cms-1.5.1.tar.gz", "cms-1.5.1",
            "https://github.com/cms-dev/cms/archive/refs/tags/v1.5.1.tar.gz",
            "5fe8693683174f924d67bbb8707bcafa07a1a58fc68987de43173464ec26c687"),
    "cms-main": ("cms-main-c3659b81.tar.gz", "cms-main-c3659b81",
                 "https://github.com/cms-dev/cms/archive/c3659b810cfd1fab37904f6c6148d460f2854eff.tar.gz",
                 "d06ec3a32a53b19bf70b8e60af655c468ef6a916257be29f37c95b031eab34c8"),
    "domjudge": ("domjudge-9.0.0-judge.tar.gz", "domjudge-9.0.0",
                 "https://github.com/DOMjudge/domjudge/archive/refs/tags/9.0.0.tar.gz",
                 "9de6816dcdb9eabafc90b57d886279417e6efffcb99ec774a31ee58d09121c61"),
    "problemtools": ("problemtools-1.20231016.tar.gz", "problemtools-1.20231016",
                     "https://github.com/Kattis/problemtools/archive/refs/tags/v1.20231016.tar.gz",
                     "dc623f5cab49febaeb3154733540a88715a20827dee39dca2672e7b65feb3ba8"),
    "testlib": ("testlib-1e4e8a2.tar.gz", "testlib-1e4e8a2",
                "https://github.com/MikeMirzayanov/testlib/archive/1e4e8a24c79c6bad3becbdb5a332ffc352b7d5dd.tar.gz",
                "b903ed9a65b83679d4069bb0fe0e7d2d3707b559c5a2690653d7e414f61ddd62"),
    "bapctools": ("bapctools-b6e8c800.tar.gz", "bapctools-b6e8c800",
                  "https://github.com/RagnarGrootKoerkamp/BAPCtools/archive/b6e8c80063.tar.gz",
                  "78a732b64bc1fd4d95691e900b71af16d60a7075c9166c8bbea648b4d22fa40f"),
}


class Unavailable(Exception):
    """A pinned tarball that is neither in FOLDER nor to be downloaded."""


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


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


def tarball(name, work):
    """NAME's pinned tarball, from FOLDER or downloaded into WORK, its SHA-256
    checked; exits when it is not to be had or is not the pinned one."""
    archive, _, url, sha256 = PINNED[name]
    path = os.path.join(FOLDER, archive)
    try:
        if not os.path.exists(path):
            path = os.path.join(work, archive)
            if not os.path.exists(path):
                downloaded(url, path)
    except Unavailable as e:
        why = "its pinned source %s is %s (set MSTCHECK_JUDGES_SOURCES to the folder that holds it)" % (archive, e)
        if os.environ.get("CI"):
            print("%s: %s; with CI set, a missing source fails the lane" % (name, why), flush=True)
            sys.exit(1)
        print("Skipping %s: %s" % (name, why), flush=True)
        sys.exit(SKIP_STATUS)
    found = sha256_of(path)
    if found != sha256:
        print("%s: %s has SHA-256 %s, not the pinned %s: nothing of it was unpacked" % (name, path, found, sha256),
              flush=True)
        sys.exit(1)
    return path


def build_and_work(doc):
    """A runner's command line, --build BUILD --work WORK, as absolute paths;
    DOC is the runner's own, whose first paragraph describes it."""
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="a release build folder of the project")
    parser.add_argument("--work", required=True, help="the runner's scratch folder, kept for the next run")
    options = parser.parse_args()
    return os.path.abspath(options.build), os.path.abspath(options.work)


def unpacked(name, work):
    """The top folder of NAME's tree under WORK, unpacked on first use."""
    _, top, _, _ = PINNED[name]
    os.makedirs(work, exist_ok=True)
    target = os.path.join(work, top)
    done = target + ".unpacked"
    if os.path.exists(done):
        return target
    with tarfile.open(tarball(name, work)) as t:
        # A tarball from a commit's URL has the full commit in its top folder.
        given = t.getnames()[0].split("/")[0]
        t.extractall(work)
    if given != top:
        os.replace(os.path.join(work, given), target)
    open(done, "w").close()
    return target
