// The headless backend: no window, no sound device, simulated time. Standard input is the
// console's line input; Ctrl+C, SIGTERM, SIGHUP or SIGPIPE stops the run before its next frame.
#pragma once

#include "host/options.h"

namespace host {

int RunHeadless(const Options& options);

}  // namespace host
