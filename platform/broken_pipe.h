#pragma once

namespace platform {

// Makes a write to a closed pipe fail with an error, as a full disk does,
// instead of ending the process: the program then reports the failed write
// in its exit status. Called once by the program's entry.
void TreatBrokenPipeAsError();

}  // namespace platform
