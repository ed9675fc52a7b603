"""Seccomp filters for the tests, installed in a child before it becomes the
program under test (subprocess's preexec_fn), as a sandbox's filter would
be: system calls answered with an error of the filter's own, or the process
killed (x86-64 only; elsewhere `available()` is False).

  subprocess.run(command, preexec_fn=seccomp.installer({"flock": errno.ENOSYS}))
  subprocess.run(command, preexec_fn=seccomp.installer(seccomp.NO_NEW_TASKS))
"""
import ctypes
import platform

KILL = "kill"
# A sandbox that forbids new processes and threads.
NO_NEW_TASKS = {"clone": KILL, "clone3": KILL, "fork": KILL, "vfork": KILL}
# x86-64 system call numbers.
NUMBERS = {"fcntl": 72, "flock": 73, "fstatfs": 138, "unlink": 87, "unlinkat": 263, "clone": 56, "fork": 57,
           "vfork": 58, "clone3": 435, "renameat2": 316}

_AUDIT_ARCH_X86_64 = 0xC000003E
_LD_W_ABS, _JEQ_K, _JGE_K, _RET_K = 0x20, 0x15, 0x35, 0x06
_X32_SYSCALL_BIT = 0x40000000
_RET_ALLOW, _RET_ERRNO, _RET_KILL_PROCESS = 0x7FFF0000, 0x00050000, 0x80000000
_PR_SET_NO_NEW_PRIVS, _PR_SET_SECCOMP, _SECCOMP_MODE_FILTER = 38, 22, 2


class _Instruction(ctypes.Structure):
    _fields_ = [("code", ctypes.c_uint16), ("jt", ctypes.c_uint8), ("jf", ctypes.c_uint8), ("k", ctypes.c_uint32)]


class _Program(ctypes.Structure):
    _fields_ = [("len", ctypes.c_uint16), ("filter", ctypes.POINTER(_Instruction))]


def available():
    return platform.system() == "Linux" and platform.machine() == "x86_64"


def installer(rules):
    """A function that installs a filter answering each call of RULES (name:
    an errno value or KILL) and allowing every other call. A filter that
    kills also kills a call through another ABI (i386's int 0x80, x32's
    numbers), whose numbers it does not check."""
    kills = KILL in rules.values()
    foreign = _RET_KILL_PROCESS if kills else _RET_ALLOW
    code = [(_LD_W_ABS, 0, 0, 4), (_JEQ_K, 1, 0, _AUDIT_ARCH_X86_64), (_RET_K, 0, 0, foreign),
            (_LD_W_ABS, 0, 0, 0), (_JGE_K, 0, 1, _X32_SYSCALL_BIT), (_RET_K, 0, 0, foreign)]
    for name, answer in rules.items():
        verdict = _RET_KILL_PROCESS if answer == KILL else _RET_ERRNO | answer
        code += [(_JEQ_K, 0, 1, NUMBERS[name]), (_RET_K, 0, 0, verdict)]
    code.append((_RET_K, 0, 0, _RET_ALLOW))
    instructions = (_Instruction * len(code))(*[_Instruction(*i) for i in code])
    program = _Program(len(code), instructions)
    libc = ctypes.CDLL(None, use_errno=True)

    def install():
        if libc.prctl(_PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 or \
                libc.prctl(_PR_SET_SECCOMP, _SECCOMP_MODE_FILTER, ctypes.byref(program), 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "the seccomp filter cannot be installed")
    return install
