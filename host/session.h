// One run of the program on a new machine, with everything the options ask for around it:
// the data folder, a recording, a replay being played back and checked, a trace, screens of
// chosen frames, a WAV file. Both backends (headless and window) run the program through here.
#pragma once

#include <functional>

#include "host/options.h"
#include "platform/machine.h"

namespace host {

struct Backend {
  pc::Pacing pacing = pc::Pacing::Simulated;
  pc::HostSeam* seam = nullptr;  // the backend's own seam (window, audio), may be null
  bool liveInput = false;        // host events can arrive while the program runs
  // Called on the machine's thread once the machine exists, before the program starts.
  std::function<void(pc::Machine&)> onStart;
};

// Runs the program to its end; returns the process exit code (the program's, or 2/3 for a bad
// or differing replay).
int RunSession(const Options& options, const Backend& backend);

}  // namespace host
