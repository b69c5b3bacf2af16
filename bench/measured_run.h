/* One run of a program, measured as scripts/bench measures every run: its
 * wall time from the moment just before its execve to the moment the wait
 * for it returns (the fork of the runner is not the measured program's
 * cost), the processor time it used (user and system, as the kernel counts
 * it for the reaped child), and its peak resident size (wait4's
 * ru_maxrss). That peak would also count the forked copy of the runner
 * before the exec; the copy holds only the few pages that a small runner
 * has written, far below any program's own peak.
 */
#ifndef TIMEPROBE_BENCH_MEASURED_RUN_H
#define TIMEPROBE_BENCH_MEASURED_RUN_H

#include <stdint.h>

struct Run {
    int64_t wallNs;
    int64_t cpuNs;
    long peakKib;
};

/* A page shared with the children, where each writes the moment of its
 * start; NULL when it cannot be mapped. */
volatile int64_t* SharedStartPage(void);

/* Runs argv[0] with argv, its standard output on the descriptor output,
 * and fills *run. Fails (-1, said on standard error) unless the program
 * ran and exited with expectedStatus. */
int MeasuredRun(char** argv, int output, int expectedStatus, volatile int64_t* started,
                struct Run* run);

/* A count of at least 0 from a command line, or -1. */
long ParseCount(const char* text);

#endif
