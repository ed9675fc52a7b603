/* Runs a program that may start no process and no thread: a seccomp filter
 * kills the whole process (SECCOMP_RET_KILL_PROCESS, SIGSYS) on clone,
 * clone3, fork and vfork, and on any system call made through another ABI
 * (i386's int 0x80, x32's numbers), whose numbers the filter does not check.
 *
 *   no_clone PROGRAM [ARGUMENT...]
 *
 * Status 125 when the filter cannot be installed, 126 when PROGRAM cannot
 * be executed; else PROGRAM's. */
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if !defined(__x86_64__)
#error "the filter checks x86-64 system call numbers"
#endif

#define X32_SYSCALL_BIT 0x40000000u

#define KILL_ON(nr) BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (nr), 0, 1), BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS)

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: no_clone PROGRAM [ARGUMENT...]\n");
        return 125;
    }
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, X32_SYSCALL_BIT, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        KILL_ON(__NR_clone),
        KILL_ON(__NR_clone3),
        KILL_ON(__NR_fork),
        KILL_ON(__NR_vfork),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {(unsigned short)(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        fprintf(stderr, "no_clone: PR_SET_NO_NEW_PRIVS: %s\n", strerror(errno));
        return 125;
    }
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0) {
        fprintf(stderr, "no_clone: PR_SET_SECCOMP: %s\n", strerror(errno));
        return 125;
    }
    execv(argv[1], argv + 1);
    fprintf(stderr, "no_clone: %s: %s\n", argv[1], strerror(errno));
    return 126;
}
