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
  // 3 ms at a time. What is measured is the time spent in it, not how often it is called: a
  // loaded machine makes each sleep longer and the calls fewer.
  Clock::duration slept{};
  machine.setSleepFunction([&](Clock::time_point until) {
    const auto from = Clock::now();
    std::this_thread::sleep_until(std::min(until, from + milliseconds(3)));
    slept += Clock::now() - from;
  });
  const auto start = Clock::now();
  Delay(60);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, milliseconds(59)) << "the machine ran ahead of the wall clock";
  EXPECT_GE(machine.now(), 60'000'000);
  // The machine never waits by itself: all but a moment of the wait is the host's sleep.
  EXPECT_GE(slept, milliseconds(50))
      << "slept by the host: " << std::chrono::duration<double, std::milli>(slept).count()
      << " ms of " << std::chrono::duration<double, std::milli>(elapsed).count();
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
