#!/usr/bin/python3
"""A stand-in for DOMjudge's runguard (judge/runguard.cc of 9.0.0), for a
judgehost without the cgroups that the real one creates at the root of the
host's hierarchies.

  runguard [OPTION]... COMMAND...

It takes runguard's command line and does what the judging's result depends
on, the way runguard.cc does it:

- the user and group (-u, -g, the group defaulting to the user's name),
  root refused, privileges dropped after the root directory is set;
- the root directory (-r, a real chroot: the command's path is inside it)
  and the directory in it (-d);
- the environment cleared but for PATH (unless -E), then -V's KEY=VALUE;
- the rlimits: CPU time (-C, the hard limit rounded up, a second above it),
  file size (-f), processes (-p), no core (-c), stack, address space and data
  unlimited;
- a session of its own; the hard wall-time limit (-t) ends it with SIGTERM
  and, 0.1 s later, SIGKILL; what is left of it is killed at the end;
- standard input passed as it is; standard output and error through pipes,
  copied to runguard's own or to -o/-e files, cut at -s kB;
- the exit status of the command (128 + the signal for a killed one) as its
  own, warnings on its standard error, and the meta file (-M) with the same
  keys in the same order, "internal-error" on a failure of its own.

Not done: the cgroup (its memory limit -m and CPU set -P are read and not
enforced; memory-bytes is the peak resident size that getrusage gives, which
counts this process's own forked copy before the exec, and cpu-time its user
and system time, where runguard reads the cgroup), the namespaces runguard
unshares, the check of the user against VALID_USERS and of the root against
CHROOT_PREFIX, and the OOM score reset.
"""
import getopt
import grp
import math
import os
import pwd
import re
import resource
import select
import signal
import sys
import time

KILL_DELAY = 0.1
BUF_SIZE = 4 * 1024
EXIT_FAILURE = 255  # runguard's exit(-1)
TIMELIMIT_TEXT = ["", "soft-timelimit", "hard-timelimit", "hard-timelimit"]
SOFT, HARD = 1, 2

SHORT = "r:u:g:d:t:C:m:f:p:P:co:e:s:EV:M:vqU:"
LONG = ["root=", "user=", "group=", "chdir=", "walltime=", "cputime=", "memsize=", "filesize=", "nproc=",
        "cpuset=", "no-core", "stdout=", "stderr=", "streamsize=", "environment", "variable=", "outmeta=",
        "runpipepid=", "verbose", "quiet", "help", "version"]
LONG_TO_SHORT = {"root": "r", "user": "u", "group": "g", "chdir": "d", "walltime": "t", "cputime": "C",
                 "memsize": "m", "filesize": "f", "nproc": "p", "cpuset": "P", "no-core": "c", "stdout": "o",
                 "stderr": "e", "streamsize": "s", "environment": "E", "variable": "V", "outmeta": "M",
                 "runpipepid": "U", "verbose": "v", "quiet": "q"}

progname = sys.argv[0]
metafile = None
quiet = False
child_pid = -1
received_signal = -1
wall_reached = 0


def write_meta(key, value):
    if metafile is not None:
        metafile.write("%s: %s\n" % (key, value))


def error(message, errnum=0):
    if errnum:
        message += ": " + os.strerror(errnum)
    text = "%s: %s" % (progname, message)
    sys.stderr.write("%s\nTry `%s --help' for more information.\n" % (text, progname))
    sys.stderr.flush()
    write_meta("internal-error", text)
    if metafile is not None:
        metafile.close()
    if child_pid > 0:
        try:
            os.killpg(child_pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        time.sleep(KILL_DELAY)
    os._exit(EXIT_FAILURE)


def warning(message):
    if not quiet:
        sys.stderr.write("%s: warning: %s\n" % (progname, message))
        sys.stderr.flush()


def read_int(value, what, low, high):
    if not re.fullmatch(r"[ \t\n]*[+-]?[0-9]+", value) or not low <= int(value) <= high:
        error("invalid %s specified: `%s'" % (what, value))
    return int(value)


def read_time(value, what):
    """(soft, hard) seconds from TIME or SOFT:HARD."""
    parts = value.split(":", 1)
    times = []
    for part in parts:
        try:
            t = float(part)
        except ValueError:
            t = float("nan")
        if not math.isfinite(t) or t <= 0:
            error("invalid %s specified: `%s'" % (what, value))
        times.append(t)
    if len(times) == 1:
        times.append(times[0])
    if times[1] < times[0]:
        error("invalid %s specified: hard limit is lower than soft limit" % what)
    return times


def kilobytes(value, what, low):
    return read_int(value, what, low, sys.maxsize) * 1024


def user_id(name):
    try:
        return int(name)
    except ValueError:
        pass
    if not re.fullmatch(r"[A-Za-z][A-Za-z0-9._-]*", name):
        error("username `%s' does not match POSIX pattern" % name)
    try:
        return pwd.getpwnam(name).pw_uid
    except KeyError:
        return -1


def group_id(name):
    try:
        return int(name)
    except ValueError:
        pass
    try:
        return grp.getgrnam(name).gr_gid
    except KeyError:
        return -1


def terminate(sig, frame):
    global received_signal, wall_reached
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    signal.signal(signal.SIGALRM, signal.SIG_DFL)
    if sig == signal.SIGALRM:
        wall_reached |= HARD
        warning("timelimit exceeded (hard wall time): aborting command")
    else:
        warning("received signal: aborting command")
    received_signal = sig
    for s in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(child_pid, s)
        except ProcessLookupError:
            pass
        time.sleep(KILL_DELAY)


def run_child(o, command, pipes):
    """Restrictions as runguard's setrestrictions(), then the command."""
    try:
        path = os.environ.get("PATH")
        if not o["preserve_environment"]:
            os.environ.clear()
            if path is not None:
                os.environ["PATH"] = path
        for variables in o["variables"]:
            for token in variables.split(";"):
                if token:
                    key, _, value = token.partition("=")
                    os.environ[key] = value
        limits = []
        if o["cputime"]:
            hard = math.ceil(o["cputime"][1])
            limits.append((resource.RLIMIT_CPU, hard, hard + 1))
        limits += [(resource.RLIMIT_AS, resource.RLIM_INFINITY, resource.RLIM_INFINITY),
                   (resource.RLIMIT_DATA, resource.RLIM_INFINITY, resource.RLIM_INFINITY),
                   (resource.RLIMIT_STACK, resource.RLIM_INFINITY, resource.RLIM_INFINITY)]
        if o["filesize"] is not None:
            limits.append((resource.RLIMIT_FSIZE, o["filesize"], o["filesize"]))
        if o["nproc"] is not None:
            limits.append((resource.RLIMIT_NPROC, o["nproc"], o["nproc"]))
        for kind, soft, hard in limits:
            try:
                resource.setrlimit(kind, (soft, hard))
            except PermissionError:
                warning("no permission to set resource %s" % kind)
        if o["no_core"]:
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        os.setsid()
        if o["root"] is not None:
            os.chdir(o["root"])
            os.chroot(".")
            os.chdir("/")
            if o["chdir"] is not None:
                os.chdir(o["chdir"])
        if o["gid"] is not None:
            os.setgid(o["gid"])
            os.setgroups([])
        if o["uid"] is not None:
            os.setuid(o["uid"])
        else:
            os.setuid(os.getuid())
        if os.geteuid() == 0 or os.getuid() == 0:
            raise RuntimeError("root privileges not dropped. Do not run judgedaemon as root.")
    except (OSError, RuntimeError) as e:
        sys.stderr.write("%s: %s\n" % (progname, e))
        sys.stderr.flush()
        os._exit(EXIT_FAILURE)
    for fd in (1, 2):
        os.dup2(pipes[fd][1], fd)
        os.close(pipes[fd][0])
        os.close(pipes[fd][1])
    try:
        os.execvp(command[0], command)
    except OSError as e:
        user = pwd.getpwuid(os.getuid()).pw_name
        os.write(2, ("%s: cannot start `%s' as user `%s': %s\nTry `%s --help' for more information.\n"
                     % (progname, command[0], user, e.strerror, progname)).encode())
    os._exit(EXIT_FAILURE)


def main():
    global metafile, quiet, child_pid, wall_reached
    try:
        options, command = getopt.getopt(sys.argv[1:], SHORT, LONG)
    except getopt.GetoptError as e:
        error("unknown option or missing argument `%s'" % (e.opt or "?"))
    o = {"root": None, "chdir": None, "uid": None, "gid": None, "walltime": None, "cputime": None,
         "filesize": None, "nproc": None, "no_core": False, "stdout": None, "stderr": None,
         "streamsize": None, "preserve_environment": False, "variables": [], "meta": None}
    time_type = "cpu-time"
    user = None
    for flag, value in options:
        flag = flag.lstrip("-")
        if flag == "help" or flag == "version":
            error("--%s is not offered by this stand-in" % flag)
        flag = LONG_TO_SHORT.get(flag, flag)
        if flag == "r":
            o["root"] = value
        elif flag == "u":
            user = value
            o["uid"] = user_id(value)
            if o["uid"] < 0:
                error("invalid username or ID specified: `%s'" % value)
        elif flag == "g":
            o["gid"] = group_id(value)
            if o["gid"] < 0:
                error("invalid groupname or ID specified: `%s'" % value)
        elif flag == "d":
            o["chdir"] = value
        elif flag == "t":
            o["walltime"] = read_time(value, "walltime")
            time_type = "wall-time"
        elif flag == "C":
            o["cputime"] = read_time(value, "cputime")
            time_type = "cpu-time"
        elif flag == "m":
            kilobytes(value, "memory limit", 1)
        elif flag == "f":
            o["filesize"] = kilobytes(value, "filesize limit", 1)
        elif flag == "p":
            o["nproc"] = read_int(value, "process limit", 1, sys.maxsize)
        elif flag == "c":
            o["no_core"] = True
        elif flag == "o":
            o["stdout"] = value
        elif flag == "e":
            o["stderr"] = value
        elif flag == "s":
            o["streamsize"] = kilobytes(value, "streamsize limit", 0)
        elif flag == "E":
            o["preserve_environment"] = True
        elif flag == "V":
            o["variables"].append(value)
        elif flag == "M":
            o["meta"] = value
        elif flag == "q":
            quiet = True
    if user is not None and o["gid"] is None:
        o["gid"] = group_id(user)
        if o["gid"] < 0:
            error("invalid groupname or ID specified: `%s'" % user)
    if not command:
        error("no command specified")
    if o["meta"] is not None:
        try:
            metafile = open(o["meta"], "w")
        except OSError as e:
            error("cannot open `%s'" % o["meta"], e.errno)
    if o["uid"] is not None and o["uid"] <= 0:
        error("illegal user specified: %d" % o["uid"])

    pipes = {fd: os.pipe() for fd in (1, 2)}
    child_pid = os.fork()
    if child_pid == 0:
        run_child(o, command, pipes)
    started = time.monotonic()
    for fd in (1, 2):
        os.close(pipes[fd][1])
    targets = {1: 1, 2: 2}
    for fd, name in ((1, o["stdout"]), (2, o["stderr"])):
        if name is not None:
            try:
                targets[fd] = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            except OSError as e:
                error("opening file '%s'" % name, e.errno)
    signal.signal(signal.SIGTERM, terminate)
    if o["walltime"]:
        signal.signal(signal.SIGALRM, terminate)
        signal.setitimer(signal.ITIMER_REAL, o["walltime"][1])

    reading = {fd: pipes[fd][0] for fd in (1, 2)}
    data_read = {0: 0, 1: 0, 2: 0}
    data_passed = {1: 0, 2: 0}

    def pump(ready):
        moved = False
        for fd, source in list(reading.items()):
            if source not in ready:
                continue
            try:
                data = os.read(source, BUF_SIZE)
            except BlockingIOError:
                continue
            except OSError as e:
                error("copying data fd %d" % fd, e.errno)
            if not data:
                os.close(source)
                del reading[fd]
                continue
            moved = True
            data_read[fd] += len(data)
            if o["streamsize"] is not None:
                data = data[:max(0, o["streamsize"] - data_passed[fd])]
            view = memoryview(data)
            while view:
                view = view[os.write(targets[fd], view):]
            data_passed[fd] += len(data)
        return moved

    status = None
    while status is None:
        if reading:
            ready, _, _ = select.select(list(reading.values()), [], [], 0.01)
            pump(ready)
            pid, waited = os.waitpid(child_pid, os.WNOHANG)
            if pid == child_pid:
                status = waited
        else:
            status = os.waitpid(child_pid, 0)[1]
    # What the command wrote before it ended, but not what is left of its
    # session, which may hold the pipes open.
    for source in reading.values():
        os.set_blocking(source, False)
    while reading and pump(list(reading.values())):
        pass
    for fd in (1, 2):
        if o[{1: "stdout", 2: "stderr"}[fd]] is not None:
            os.close(targets[fd])
    ended = time.monotonic()

    cpu_reached = 0
    if os.WIFSIGNALED(status):
        sig = os.WTERMSIG(status)
        if sig == signal.SIGXCPU:
            cpu_reached |= HARD
            warning("timelimit exceeded (hard cpu time)")
        else:
            warning("command terminated with signal %d" % sig)
        exitcode = 128 + sig
    elif os.WIFSTOPPED(status):
        warning("command stopped with signal %d" % os.WSTOPSIG(status))
        exitcode = 128 + os.WSTOPSIG(status)
    else:
        exitcode = os.WEXITSTATUS(status)
    if o["walltime"]:
        signal.setitimer(signal.ITIMER_REAL, 0)
    try:
        os.killpg(child_pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass

    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    write_meta("memory-bytes", "%d" % (usage.ru_maxrss * 1024))
    write_meta("exitcode", "%d" % exitcode)
    if received_signal != -1:
        write_meta("signal", "%d" % received_signal)
    wall = ended - started
    cpu = usage.ru_utime + usage.ru_stime
    write_meta("wall-time", "%.3f" % wall)
    write_meta("user-time", "%.3f" % usage.ru_utime)
    write_meta("sys-time", "%.3f" % usage.ru_stime)
    write_meta("cpu-time", "%.3f" % cpu)
    if o["walltime"] and wall > o["walltime"][0]:
        wall_reached |= SOFT
        warning("timelimit exceeded (soft wall time)")
    if o["cputime"] and cpu > o["cputime"][0]:
        cpu_reached |= SOFT
        warning("timelimit exceeded (soft cpu time)")
    write_meta("time-used", time_type)
    reached = wall_reached if time_type == "wall-time" else cpu_reached
    if (wall_reached | cpu_reached) & HARD:
        reached |= HARD
    write_meta("time-result", TIMELIMIT_TEXT[reached])
    if o["streamsize"] is not None:
        cut = [name for fd, name in ((1, "stdout"), (2, "stderr")) if data_passed[fd] < data_read[fd]]
        write_meta("output-truncated", ",".join(cut))
    write_meta("stdin-bytes", "%d" % data_read[0])
    write_meta("stdout-bytes", "%d" % data_read[1])
    write_meta("stderr-bytes", "%d" % data_read[2])
    if metafile is not None:
        metafile.close()
    return exitcode


if __name__ == "__main__":
    sys.exit(main())
