/*
 * Times one child process at a time: the child stamps its start into a page shared with the
 * parent, which subtracts that stamp from its own clock reading once the child is reaped.
 */
#define _GNU_SOURCE

#include "measured_run.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Parent and child read the same system-wide clock, so their readings can be subtracted, and
   setting the date does not disturb them. */
static int64_t MonotonicNs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

static int64_t TimevalNs(struct timeval t) {
    return (int64_t)t.tv_sec * 1000000000 + (int64_t)t.tv_usec * 1000;
}

volatile int64_t* SharedStartPage(void) {
    void* page =
        mmap(NULL, sizeof(int64_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return page == MAP_FAILED ? NULL : page;
}

int MeasuredRun(char** argv, int output, int expectedStatus, volatile int64_t* started,
                struct Run* run) {
    const pid_t child = fork();
    if (child < 0) {
        perror("fork");
        return -1;
    }
    if (child == 0) {
        /* The duplicate does not inherit close-on-exec, so a descriptor opened with O_CLOEXEC
           still reaches the program as standard output. */
        dup2(output, STDOUT_FILENO);
        *started = MonotonicNs();
        execv(argv[0], argv);
        perror("execv");
        /* Unlike exit, this does not flush the stdio buffer copied from the parent, whose pending
           lines would otherwise be printed twice. */
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child) {
        perror("wait4");
        return -1;
    }
    const int64_t ended = MonotonicNs();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expectedStatus) {
        fprintf(stderr, "%s ended with wait status %d, not exit status %d\n", argv[0], status,
                expectedStatus);
        return -1;
    }
    run->wallNs = ended - *started;
    run->cpuNs = TimevalNs(usage.ru_utime) + TimevalNs(usage.ru_stime);
    run->peakKib = usage.ru_maxrss;
    return 0;
}

long ParseCount(const char* text) {
    char* end = NULL;
    const long value = strtol(text, &end, 10);
    /* An empty text or a trailing character, as in "12x", gives -1. */
    return (*text != '\0' && *end == '\0' && value >= 0) ? value : -1;
}
