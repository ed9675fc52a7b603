#!/usr/bin/env python3
"""The judges lane's own sources, without the Internet: a pinned release
taken from a local web server where the sources folder lacks it, as the
lane takes one from its public URL. The archive that a URL gives is not the
copy in the folder byte for byte (another top folder, another order, other
compression); it must be accepted and unpacked as the same tree. A partial
pin (DOMjudge's judgehost side) must accept the whole release and unpack
only its part; a tree with one byte changed must be refused with nothing
unpacked; a URL that gives nothing skips the system, and fails it under CI.

  run.py --build BUILD --work WORK
"""
import functools
import http.server
import io
import os
import shutil
import sys
import tarfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.dont_write_bytecode = True  # nothing written beside the sources
import sources  # noqa: E402

SMALL = "isolate-cms"  # the smallest pinned release
PARTIAL = "domjudge"


def repacked(name, into, top, extra=None, change=None):
    """NAME's tarball from the sources folder written again to INTO: under
    the top folder TOP, its members in the reverse order, gzip level 1; with
    EXTRA ({path: bytes}) added, and the file CHANGE with its last byte
    changed."""
    with tarfile.open(os.path.join(sources.FOLDER, sources.PINNED[name].archive)) as old, \
            tarfile.open(into, "w:gz", compresslevel=1) as new:
        members = old.getmembers()
        old_top = members[0].name.split("/")[0]
        for member in [members[0]] + members[:0:-1]:
            content = old.extractfile(member).read() if member.isfile() else None
            member.name = top + member.name[len(old_top):]
            if content is not None and sources.below_top(member) == change:
                content = content[:-1] + bytes([content[-1] ^ 1])
            new.addfile(member, io.BytesIO(content) if content is not None else None)
        for path, content in (extra or {}).items():
            info = tarfile.TarInfo(top + "/" + path)
            info.size = len(content)
            new.addfile(info, io.BytesIO(content))


def tree_of(folder):
    """Every file under FOLDER: its path below it and its bytes."""
    tree = {}
    for root, _, files in os.walk(folder):
        for f in files:
            path = os.path.join(root, f)
            if not os.path.islink(path):
                with open(path, "rb") as h:
                    tree[os.path.relpath(path, folder)] = h.read()
    return tree


def unpack(name, url, work, ci=False):
    """sources.unpacked(NAME) with its pin's URL replaced by URL and an empty
    sources folder: (the top folder or None, the exit status or None, the
    lines printed)."""
    pin = sources.PINNED[name]
    saved = (sources.FOLDER, pin.url, os.environ.get("CI"))
    sources.FOLDER, pin.url = os.path.join(work, "no-sources"), url
    if ci:
        os.environ["CI"] = "true"
    else:
        os.environ.pop("CI", None)
    printed = io.StringIO()
    real_stdout, sys.stdout = sys.stdout, printed
    try:
        return sources.unpacked(name, os.path.join(work, "unpacked")), None, printed.getvalue()
    except SystemExit as e:
        return None, e.code, printed.getvalue()
    finally:
        sys.stdout = real_stdout
        sources.FOLDER, pin.url = saved[0], saved[1]
        if saved[2] is None:
            os.environ.pop("CI", None)
        else:
            os.environ["CI"] = saved[2]


def reference_tree(name, work):
    """NAME's pinned part unpacked straight from the sources folder."""
    pin = sources.PINNED[name]
    folder = os.path.join(work, "reference-" + name)
    shutil.rmtree(folder, ignore_errors=True)
    with tarfile.open(os.path.join(sources.FOLDER, pin.archive)) as t:
        t.extractall(folder, members=[m for _, m in sources.pinned_members(t, pin.only)])
        return tree_of(os.path.join(folder, t.getmembers()[0].name.split("/")[0]))


def main():
    _, work = sources.build_and_work(__doc__)
    for name in (SMALL, PARTIAL):
        if not os.path.exists(os.path.join(sources.FOLDER, sources.PINNED[name].archive)):
            print("Skipping sources: %s is not in %s (set MSTCHECK_JUDGES_SOURCES)" %
                  (sources.PINNED[name].archive, sources.FOLDER), flush=True)
            return 1 if os.environ.get("CI") else sources.SKIP_STATUS
    shutil.rmtree(work, ignore_errors=True)
    served = os.path.join(work, "served")
    os.makedirs(served)
    os.makedirs(os.path.join(work, "no-sources"))
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass
    handler = functools.partial(Quiet, directory=served)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d/" % server.server_address[1]

    small_top = sources.PINNED[SMALL].top
    first_file = sorted(path for path in reference_tree(SMALL, work))[0]
    repacked(SMALL, os.path.join(served, "commit.tar.gz"), "isolate-758ab000e3a1bcf1e57ffddea2340ffa1a5af49b")
    repacked(SMALL, os.path.join(served, "changed.tar.gz"), small_top, change=first_file)
    repacked(PARTIAL, os.path.join(served, "whole.tar.gz"), sources.PINNED[PARTIAL].top,
             extra={"webapp/public/index.php": b"<?php\n", "README.md.orig": b"not pinned\n"})

    failures = []

    def expect(what, holds, printed=""):
        print("%s: %s" % ("ok" if holds else "FAILED", what), flush=True)
        if not holds:
            failures.append(what + ("\n" + printed if printed else ""))

    def fresh():
        shutil.rmtree(os.path.join(work, "unpacked"), ignore_errors=True)

    fresh()
    top, status, printed = unpack(SMALL, base + "commit.tar.gz", work)
    expect("a repacked archive under the commit's top folder is downloaded and unpacked as the pinned tree",
           top is not None and os.path.basename(top) == small_top and tree_of(top) == reference_tree(SMALL, work),
           printed)
    top, status, printed = unpack(SMALL, base + "nothing-there.tar.gz", work)
    expect("once unpacked, the tree is used again without a download", top is not None, printed)

    fresh()
    top, status, printed = unpack(PARTIAL, base + "whole.tar.gz", work)
    expect("a whole release is accepted for a partial pin, and only the pinned part unpacked",
           top is not None and tree_of(top) == reference_tree(PARTIAL, work), printed)

    fresh()
    top, status, printed = unpack(SMALL, base + "changed.tar.gz", work)
    expect("a tree with one byte changed is refused, with nothing unpacked",
           status == 1 and "nothing of it was unpacked" in printed and
           not os.path.exists(os.path.join(work, "unpacked", small_top)) and
           not os.path.exists(os.path.join(work, "unpacked", sources.PINNED[SMALL].archive)), printed)

    for ci, want in ((False, sources.SKIP_STATUS), (True, 1)):
        fresh()
        top, status, printed = unpack(SMALL, base + "nothing-there.tar.gz", work, ci=ci)
        expect("a URL that gives nothing %s" % ("fails the lane under CI" if ci else "skips the system"),
               status == want and ("Skipping" in printed) != ci and "HTTP Error 404" in printed, printed)

    server.shutdown()
    for failure in failures:
        print("FAILED: " + failure, flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
