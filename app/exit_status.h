#pragma once

// What the process tells a script.
enum ExitCode : int {
    kExitSuccess = 0,  // the time was retrieved and printed (and, with /s, the clock set)
    kExitFailure = 1,  // no time, or the clock was not set
    kExitUsage = 2,    // the usage text was printed
};
