// Pausing the machine from another thread, as a window that loses the focus does.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/machine.h"
#include "platform/pc.h"

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr Nanos kMs = 1'000'000;

Nanos ThreadCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<Nanos>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

MachineConfig RealConfig() {
  MachineConfig config;
  config.pacing = Pacing::Real;
  config.liveInput = true;
  config.echoConsole = false;
  return config;
}

// The machine's own thread blocks while paused; a host that must not block (a page) is asked to
// sleep instead. Both must hold the machine the same way.
class Pause : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      machine.setSleepFunction([this](Clock::time_point until) {
        ++hostSleeps;
        std::this_thread::sleep_until(std::min(until, Clock::now() + milliseconds(3)));
      });
    }
  }
  Machine machine{RealConfig()};
  MachineScope scope{machine};
  std::atomic<int> hostSleeps{0};
};

TEST_P(Pause, MachineTimeStandsStillAndGoesOnWithoutAJump) {
  // A 100 ms delay, paused 30 ms into it for 250 ms.
  std::atomic<Nanos> duringPause = -1, pausedAt = -1;
  std::thread host([&] {
    std::this_thread::sleep_for(milliseconds(30));
    machine.setPaused(true);
    pausedAt = machine.timeline().wallNow();  // stands still from here
    std::this_thread::sleep_for(milliseconds(250));
    duringPause = machine.now();
    machine.setPaused(false);
  });
  const auto start = Clock::now();
  const Nanos cpuAtStart = ThreadCpuTime();
  Delay(100);
  const Nanos cpu = ThreadCpuTime() - cpuAtStart;
  const auto elapsed = Clock::now() - start;
  host.join();
  if (pausedAt >= 100 * kMs) GTEST_SKIP() << "the host paused only after the delay had ended";
  EXPECT_LT(cpu, 50 * kMs) << "the machine's thread spun during the pause";
  EXPECT_LE(duringPause, pausedAt) << "machine time went on during the pause";
  EXPECT_GE(elapsed, milliseconds(345)) << "the delay lasted its 100 ms plus the pause";
  // Had the wall clock gone on during the pause, the next wait would start 250 ms ahead.
  machine.beginWait();
  EXPECT_LT(machine.now(), 100 * kMs + 200 * kMs);
  if (GetParam()) {
    EXPECT_GT(hostSleeps, 20) << "the pause is slept through the host";
  }
}

TEST_P(Pause, AKeyPressedDuringThePauseComesRightAfterIt) {
  std::atomic<Nanos> pausedAt = -1;
  std::thread host([&] {
    std::this_thread::sleep_for(milliseconds(20));
    machine.setPaused(true);
    pausedAt = machine.timeline().wallNow();
    std::this_thread::sleep_for(milliseconds(50));
    machine.pushEvent({-1, HostEvent::Kind::ScanCode, 0x39, true});
    std::this_thread::sleep_for(milliseconds(300));
    machine.setPaused(false);
  });
  WaitKeyWaiting();
  const Nanos keyAt = machine.now();
  host.join();
  EXPECT_TRUE(KeyPressed());
  // Stamped with the moment the pause began, not 50 ms (or, after the pause, 350 ms) later.
  EXPECT_LT(keyAt, pausedAt + 20 * kMs);
}

TEST_P(Pause, AStopEndsAPausedProgram) {
  std::thread host([&] {
    machine.setPaused(true);
    std::this_thread::sleep_for(milliseconds(30));
    machine.requestStop(0);
  });
  const auto start = Clock::now();
  bool stopped = false;
  try {
    Delay(10'000);
  } catch (const Termination& t) {
    stopped = t.end.kind == ProgramEnd::Kind::Stopped;
  }
  host.join();
  EXPECT_TRUE(stopped);
  EXPECT_LT(Clock::now() - start, milliseconds(5'000));
}

INSTANTIATE_TEST_SUITE_P(Blocking, Pause, testing::Values(false));
INSTANTIATE_TEST_SUITE_P(HostSleep, Pause, testing::Values(true));

}  // namespace
}  // namespace pc
