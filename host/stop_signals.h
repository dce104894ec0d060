// The signals that stop a run from outside: SIGINT, SIGTERM, SIGHUP, and SIGPIPE (standard
// output read by a program that went away). While an instance lives, the first one caught is
// kept, so that the run stops with exit code 128 + its number as shells expect, its recording
// and trace ended properly; a read or wait that it interrupts gives up (see Interrupted). A
// signal ignored when the program started stays ignored. SIGXFSZ is ignored, so that a file
// larger than ulimit -f allows is a failed write (exit code 2, "File too large"). An instance
// is made first thing, before any thread or library starts, so that no signal is lost.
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

  // While one lives, a stop signal ends the process at once with 128 + its number: around a
  // call that may never come back and that no signal breaks off (SDL's start, which can wait on
  // a session bus for good), so that the signal still stops the run. Whatever the run has named
  // by then is as a kill would leave it: outputs are unnamed until placed, a WAV file whole up to
  // its last second.
  class EndAtOnce {
   public:
    EndAtOnce();
    ~EndAtOnce();
    EndAtOnce(const EndAtOnce&) = delete;
    EndAtOnce& operator=(const EndAtOnce&) = delete;
  };
};

}  // namespace host
