/* Runs two programs in pairs, one run of each per pair, with the same
 * arguments, and prints each pair's wall times, peak resident sizes and
 * processor times (measured_run.h says how each is taken):
 *
 *   paired_runs [--warmup N] PAIRS FIRST SECOND [ARG...]
 *
 * prints one line per pair,
 * "FIRST_NS SECOND_NS FIRST_KIB SECOND_KIB FIRST_CPU_NS SECOND_CPU_NS", in
 * that order whichever ran first: the order alternates from pair to pair,
 * so that neither program always runs on the caches the other left. N
 * pairs (default 10) run first and are not printed. Standard output of the
 * runs goes to /dev/null; a run that fails stops it all (exit 1).
 */
#define _GNU_SOURCE

#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include "measured_run.h"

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
    volatile int64_t* started = SharedStartPage();
    if (quiet < 0 || started == NULL) {
        perror("paired_runs: set-up");
        return 1;
    }
    for (long pair = -warmup; pair < pairs; ++pair) {
        struct Run runs[2];
        for (int turn = 0; turn < 2; ++turn) {
            /* Even pairs run the first program first, odd ones the second. */
            const int which = (pair & 1) ? 1 - turn : turn;
            runArgv[0] = which == 0 ? first : second;
            if (MeasuredRun(runArgv, quiet, 0, started, &runs[which]) != 0) {
                return 1;
            }
        }
        if (pair >= 0) {
            printf("%lld %lld %ld %ld %lld %lld\n", (long long)runs[0].wallNs,
                   (long long)runs[1].wallNs, runs[0].peakKib, runs[1].peakKib,
                   (long long)runs[0].cpuNs, (long long)runs[1].cpuNs);
        }
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
