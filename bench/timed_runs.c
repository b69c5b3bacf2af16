/* Runs one program a number of times, one run after another, and prints
 * each run's wall time, processor time and peak resident size
 * (measured_run.h says how each is taken):
 *
 *   timed_runs [--status S] [--output FILE] RUNS PROGRAM [ARG...]
 *
 * prints one line per run, "WALL_NS CPU_NS KIB". Each run must exit with
 * status S (default 0), or it all stops (exit 1). Standard output of the
 * runs is appended to FILE (default /dev/null), for the caller to check
 * what every run said.
 */
#define _GNU_SOURCE

#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include "measured_run.h"

int main(int argc, char** argv) {
    long status = 0;
    const char* output = "/dev/null";
    int next = 1;
    while (next + 1 < argc && argv[next][0] == '-') {
        if (strcmp(argv[next], "--status") == 0) {
            status = ParseCount(argv[next + 1]);
        } else if (strcmp(argv[next], "--output") == 0) {
            output = argv[next + 1];
        } else {
            break;
        }
        next += 2;
    }
    if (argc - next < 2 || status < 0 || status > 255 || ParseCount(argv[next]) <= 0) {
        fprintf(stderr, "usage: timed_runs [--status S] [--output FILE] RUNS PROGRAM [ARG...]\n");
        return 2;
    }
    const long runs = ParseCount(argv[next]);
    char** runArgv = &argv[next + 1];

    const int out = open(output, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    volatile int64_t* started = SharedStartPage();
    if (out < 0 || started == NULL) {
        perror("timed_runs: set-up");
        return 1;
    }
    for (long i = 0; i < runs; ++i) {
        struct Run run;
        if (MeasuredRun(runArgv, out, (int)status, started, &run) != 0) {
            return 1;
        }
        printf("%lld %lld %ld\n", (long long)run.wallNs, (long long)run.cpuNs, run.peakKib);
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
