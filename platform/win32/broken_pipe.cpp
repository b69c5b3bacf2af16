#include "platform/broken_pipe.h"

namespace platform {

// Windows has no SIGPIPE: a write to a closed pipe already fails.
void TreatBrokenPipeAsError() {}

}  // namespace platform
