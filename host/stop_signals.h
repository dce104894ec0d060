// The signals that stop a run from outside: SIGINT, SIGTERM, SIGHUP, and SIGPIPE (standard
// output read by a program that went away). While an instance lives, the first one caught is
// kept, so that the run stops with exit code 128 + its number as shells expect, its recording
// and trace ended properly. A handler that was in place before (the window library's, which
// turns SIGINT and SIGTERM into a quit event) is called after ours.
#pragma once

#include <csignal>

namespace host {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The number of the signal caught, 0 before one is.
  static const volatile std::sig_atomic_t* caught();
  // 128 + the signal caught, or 0.
  static int exitCode();
};

}  // namespace host
