/*
 * Input, stop and pause calls reach the machine under one mutex, so once detach() returns none of
 * them touches it any more. Events pushed with no machine attached are dropped, while stop and
 * pause are remembered.
 */
#include "host/sdl/machine_link.h"

namespace host {

void MachineLink::attach(pc::Machine& machine) {
  std::lock_guard lock(mutex_);
  machine_ = &machine;
  // detach() does not clear the request, so a machine attached later is stopped too.
  if (stopAsked_) machine.requestStop(stopCode_);
  if (paused_) machine.setPaused(true);
}

void MachineLink::detach() {
  std::lock_guard lock(mutex_);
  machine_ = nullptr;
}

void MachineLink::push(const pc::HostEvent& event) {
  std::lock_guard lock(mutex_);
  if (machine_) machine_->pushEvent(event);
}

bool MachineLink::stopAsked() {
  std::lock_guard lock(mutex_);
  return stopAsked_;
}

void MachineLink::setPaused(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
  if (machine_) machine_->setPaused(paused);
}

void MachineLink::stop(int exitCode) {
  std::lock_guard lock(mutex_);
  stopAsked_ = true;
  stopCode_ = exitCode;
  if (machine_) machine_->requestStop(exitCode);
}

}  // namespace host
