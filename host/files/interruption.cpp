/*
 * Keeps a pointer to the flag, not its value: each query reads it afresh, and the flag must
 * outlive its registration.
 */
#include "host/files/interruption.h"

#include <atomic>

namespace host {

namespace {

std::atomic<const volatile std::sig_atomic_t*> interruptionFlag{nullptr};

}  // namespace

void SetInterruptionFlag(const volatile std::sig_atomic_t* flag) {
  interruptionFlag = flag;
}

bool Interrupted() {
  const volatile std::sig_atomic_t* flag = interruptionFlag;
  return flag && *flag != 0;
}

}  // namespace host
