// Real pacing with a host's own sleep (a browser page, which cannot block its one thread).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/machine.h"
#include "platform/pc.h"

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

MachineConfig RealConfig() {
  MachineConfig config;
  config.pacing = Pacing::Real;
  config.liveInput = true;
  config.echoConsole = false;
  return config;
}

TEST(HostSleep, WaitsSleepThroughTheHostAndNeverRunAheadOfTheWallClock) {
  Machine machine(RealConfig());
  MachineScope scope(machine);
  // A host whose sleep comes back early, as a page's timer or input handler may make it: at most
  // 3 ms at a time.
  int sleeps = 0;
  machine.setSleepFunction([&](Clock::time_point until) {
    ++sleeps;
    std::this_thread::sleep_until(std::min(until, Clock::now() + milliseconds(3)));
  });
  const auto start = Clock::now();
  Delay(60);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, milliseconds(59));
  EXPECT_GE(machine.now(), 60'000'000);
  EXPECT_GE(sleeps, 15) << "every part of the wait is slept by the host";
}

TEST(HostSleep, InputThatArrivesDuringASleepEndsTheWait) {
  Machine machine(RealConfig());
  MachineScope scope(machine);
  const auto start = Clock::now();
  // The page's key handler runs while the machine sleeps, and pushes its event from there.
  machine.setSleepFunction([&](Clock::time_point until) {
    const auto keyAt = start + milliseconds(40);
    if (Clock::now() >= keyAt && !KeyPressed()) {
      machine.pushEvent({-1, HostEvent::Kind::ScanCode, 0x39, true});
      return;
    }
    std::this_thread::sleep_until(std::min(until, keyAt));
  });
  WaitKeyWaiting();
  EXPECT_TRUE(KeyPressed());
  EXPECT_GE(machine.now(), 38'000'000);
  EXPECT_LT(Clock::now() - start, milliseconds(500)) << "the wait ended with the key";
}

}  // namespace
}  // namespace pc
