/* A team's submission that prints a fixed output: the file "output" beside
   the program, which the judging copies into execdir with it. Linked
   statically, as runguard runs it in a chroot that holds no libraries. */
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
    char path[4096];
    const char *slash = argc > 0 ? strrchr(argv[0], '/') : NULL;
    size_t dir = slash ? (size_t)(slash - argv[0] + 1) : 0;
    if (dir + sizeof "output" > sizeof path) return 2;
    memcpy(path, argv[0], dir);
    strcpy(path + dir, "output");
    FILE *f = fopen(path, "rb");
    if (!f) return 3;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        if (fwrite(buf, 1, n, stdout) != n) return 4;
    }
    return ferror(f) || fclose(stdout) != 0 ? 4 : 0;
}
