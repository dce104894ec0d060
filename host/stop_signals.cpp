#include "host/stop_signals.h"

#include <array>

namespace host {

namespace {

constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

volatile std::sig_atomic_t caughtSignal = 0;
std::array<struct sigaction, kSignals.size()> before{};

void OnSignal(int signal) {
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
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &before[i]);
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &before[i], nullptr);
}

const volatile std::sig_atomic_t* StopSignals::caught() {
  return &caughtSignal;
}

int StopSignals::exitCode() {
  return caughtSignal ? 128 + caughtSignal : 0;
}

}  // namespace host
