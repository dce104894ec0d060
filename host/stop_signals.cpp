#include "host/stop_signals.h"

#include <array>
#include <atomic>
#include <cstdlib>

#include "host/files/interruption.h"

namespace host {

namespace {

constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

volatile std::sig_atomic_t caughtSignal = 0;
// Read by the handler on whichever thread takes the signal.
std::atomic<bool> endAtOnce{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::array<struct sigaction, kSignals.size()> before{};
std::array<bool, kSignals.size()> installed{};

void OnSignal(int signal) {
  if (endAtOnce.load()) std::_Exit(128 + signal);
  if (caughtSignal == 0) caughtSignal = signal;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (kSignals[i] != signal) continue;
    const auto previous = before[i].sa_handler;
    if (previous != SIG_DFL && previous != SIG_IGN && previous != nullptr) previous(signal);
  }
}

}  // namespace

StopSignals::StopSignals() {
  caughtSignal = 0;
  SetInterruptionFlag(&caughtSignal);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    // A signal ignored when the program started (nohup, a shell's trap '' HUP) stays ignored.
    installed[i] = sigaction(kSignals[i], nullptr, &before[i]) == 0 &&
                   before[i].sa_handler != SIG_IGN && sigaction(kSignals[i], &action, nullptr) == 0;
  }
  // A file grown past ulimit -f is then a failed write with its message, not a kill.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (installed[i]) sigaction(kSignals[i], &before[i], nullptr);
  }
  SetInterruptionFlag(nullptr);
}

const volatile std::sig_atomic_t* StopSignals::caught() {
  return &caughtSignal;
}

int StopSignals::exitCode() {
  return caughtSignal ? 128 + caughtSignal : 0;
}

StopSignals::EndAtOnce::EndAtOnce() {
  endAtOnce.store(true);
}

StopSignals::EndAtOnce::~EndAtOnce() {
  endAtOnce.store(false);
}

}  // namespace host
