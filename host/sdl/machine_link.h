// The main thread's way to the machine, which lives on the machine's thread only while the
// program runs: input and stop requests go to it while it is there, and nowhere after.
#pragma once

#include <mutex>

#include "platform/machine.h"

namespace host {

class MachineLink {
 public:
  // On the machine's thread, from the start of the program until it ends. A stop asked for
  // before the machine was there reaches it on attach.
  void attach(pc::Machine& machine);
  void detach();

  void push(const pc::HostEvent& event);
  // Stops the program with this exit code (0 for the window closed, 128 + a signal's number).
  void stop(int exitCode);
  // Whether a stop was asked for (the window closed, Ctrl+C).
  bool stopAsked();
  // Pauses or resumes the machine; a pause asked for before the machine was there reaches it on
  // attach.
  void setPaused(bool paused);

 private:
  std::mutex mutex_;
  pc::Machine* machine_ = nullptr;
  bool stopAsked_ = false;
  int stopCode_ = 0;
  bool paused_ = false;
};

}  // namespace host
