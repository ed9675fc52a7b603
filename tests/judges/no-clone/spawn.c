/* The control for the no-clone filter (tests/seccomp.py, NO_NEW_TASKS):
 * makes one kind of system call that starts a process or thread (or one
 * that the filter refuses by its ABI) and exits 0 when it returns. Under the
 * filter every kind but "none" must die of SIGSYS.
 *
 *   spawn none|thread|fork|vfork|clone|clone3|i386|x32 */
#define _GNU_SOURCE
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

static void *nothing(void *unused) { return unused; }

/* A child, if one was made, ends at once; the parent reaps it. */
static void child_or_parent(long pid) {
    if (pid == 0) _exit(0);
    if (pid > 0) waitpid((pid_t)pid, NULL, 0);
}

int main(int argc, char **argv) {
    const char *kind = argc > 1 ? argv[1] : "";
    if (strcmp(kind, "none") == 0) return 0;
    if (strcmp(kind, "thread") == 0) {
        pthread_t t;
        if (pthread_create(&t, NULL, nothing, NULL) == 0) pthread_join(t, NULL);
        return 0;
    }
    if (strcmp(kind, "fork") == 0) {
        child_or_parent(syscall(SYS_fork));
        return 0;
    }
    if (strcmp(kind, "vfork") == 0) {
        /* vfork's child shares the stack: it may only _exit, done in assembly
         * so that no C code runs on the shared stack. */
        long pid;
        __asm__ volatile("syscall" : "=a"(pid) : "0"((long)SYS_vfork) : "rcx", "r11", "memory");
        if (pid == 0) syscall(SYS_exit, 0);
        if (pid > 0) waitpid((pid_t)pid, NULL, 0);
        return 0;
    }
    if (strcmp(kind, "clone") == 0) {
        child_or_parent(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
        return 0;
    }
    if (strcmp(kind, "clone3") == 0) {
        /* No arguments: unfiltered, the kernel answers EFAULT or EINVAL. */
        syscall(SYS_clone3, NULL, 0);
        return 0;
    }
    if (strcmp(kind, "i386") == 0) {
        long result;
        __asm__ volatile("int $0x80" : "=a"(result) : "0"(20L) : "memory"); /* getpid on i386 */
        return 0;
    }
    if (strcmp(kind, "x32") == 0) {
        syscall(0x40000000L | SYS_getpid);
        return 0;
    }
    fprintf(stderr, "usage: spawn none|thread|fork|vfork|clone|clone3|i386|x32\n");
    return 2;
}
