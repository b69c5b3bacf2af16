/* Runs two programs in pairs, one run of each per pair, with the same
 * arguments, and prints each pair's wall times and peak resident sizes:
 *
 *   paired_runs [--warmup N] PAIRS FIRST SECOND [ARG...]
 *
 * prints one line per pair, "FIRST_NS SECOND_NS FIRST_KIB SECOND_KIB", in
 * that order whichever ran first: the order alternates from pair to pair,
 * so that neither program always runs on the caches the other left. N
 * pairs (default 10) run first and are not printed. Standard output of the
 * runs goes to /dev/null; a run that fails stops it all (exit 1).
 *
 * A run's wall time is from the moment just before its execve to the
 * moment the wait for it returns: the fork of this program is not the
 * measured program's cost. Its peak resident size is the kernel's
 * (wait4's ru_maxrss), which would also count the forked copy of this
 * program before the exec; that copy holds only the few pages that this
 * small program has written, far below any program's own peak.
 */
#define _GNU_SOURCE

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

struct Run {
    int64_t wallNs;
    long peakKib;
};

static int64_t MonotonicNs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

static long ParseCount(const char* text) {
    char* end = NULL;
    const long value = strtol(text, &end, 10);
    return (*text != '\0' && *end == '\0' && value >= 0) ? value : -1;
}

/* One run of argv[0] with argv; the child writes its start into *started,
 * a page that it shares with this process. */
static int RunOnce(char** argv, int quiet, volatile int64_t* started, struct Run* run) {
    const pid_t child = fork();
    if (child < 0) {
        perror("paired_runs: fork");
        return -1;
    }
    if (child == 0) {
        dup2(quiet, STDOUT_FILENO);
        *started = MonotonicNs();
        execv(argv[0], argv);
        perror("paired_runs: execv");
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child) {
        perror("paired_runs: wait4");
        return -1;
    }
    const int64_t ended = MonotonicNs();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "paired_runs: %s ended with status %d\n", argv[0], status);
        return -1;
    }
    run->wallNs = ended - *started;
    run->peakKib = usage.ru_maxrss;
    return 0;
}

int main(int argc, char** argv) {
    long warmup = 10;
    int next = 1;
    if (argc > 2 && strcmp(argv[1], "--warmup") == 0) {
        warmup = ParseCount(argv[2]);
        next = 3;
    }
    if (argc - next < 3 || warmup < 0 || ParseCount(argv[next]) <= 0) {
        fprintf(stderr, "usage: paired_runs [--warmup N] PAIRS FIRST SECOND [ARG...]\n");
        return 2;
    }
    const long pairs = ParseCount(argv[next]);
    char* first = argv[next + 1];
    char* second = argv[next + 2];
    /* Each run's argv: the program, then the shared arguments. */
    char** runArgv = &argv[next + 2];

    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    volatile int64_t* started =
        mmap(NULL, sizeof *started, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (quiet < 0 || started == MAP_FAILED) {
        perror("paired_runs: set-up");
        return 1;
    }
    for (long pair = -warmup; pair < pairs; ++pair) {
        struct Run runs[2];
        for (int turn = 0; turn < 2; ++turn) {
            /* Even pairs run the first program first, odd ones the second. */
            const int which = (pair & 1) ? 1 - turn : turn;
            runArgv[0] = which == 0 ? first : second;
            if (RunOnce(runArgv, quiet, started, &runs[which]) != 0) {
                return 1;
            }
        }
        if (pair >= 0) {
            printf("%lld %lld %ld %ld\n", (long long)runs[0].wallNs, (long long)runs[1].wallNs,
                   runs[0].peakKib, runs[1].peakKib);
        }
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
