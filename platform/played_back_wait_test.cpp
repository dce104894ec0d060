// The game's end waits in a played-back run: at once, or, where a window shows the run, after a
// hold that a typed key cuts short.
#include <gtest/gtest.h>

#include <functional>

#include "platform/machine.h"
#include "platform/pc.h"

namespace pc {
namespace {

constexpr Nanos kMs = 1'000'000;

TEST(PlayedBackWait, GoesOnAfterItsHoldOrAtAKey) {
  struct Case {
    const char* what;
    Nanos hold;
    Nanos keyAt;  // -1: no key
    Nanos endsFrom, endsBefore;
  };
  const Case cases[] = {
      {"no hold", 0, -1, -1 * kMs, 1 * kMs},  // at once, where the machine was
      {"held", 150 * kMs, -1, 150 * kMs, 180 * kMs},
      {"a key", 150 * kMs, 40 * kMs, 40 * kMs, 70 * kMs},
  };
  const std::pair<const char*, std::function<void()>> waits[] = {
      {"ReadLn", ReadLn}, {"WaitKeyWaiting", WaitKeyWaiting}};
  for (const auto& [wait, run] : waits) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(wait) + ", " + c.what);
      MachineConfig config;
      config.pacing = Pacing::Real;
      config.liveInput = true;
      config.lineInput = MachineConfig::LineInput::Keyboard;
      config.echoConsole = false;
      config.continueWaits = true;
      config.continueAfter = c.hold;
      Machine machine(config);
      MachineScope scope(machine);
      // The wait starts from the wall clock's machine time.
      const Nanos start = machine.timeline().wallNow();
      if (c.keyAt >= 0) {
        machine.pushEvent({start + c.keyAt, HostEvent::Kind::ScanCode, 0x39, true});
      }
      run();
      EXPECT_GE(machine.now() - start, c.endsFrom);
      EXPECT_LT(machine.now() - start, c.endsBefore);
    }
  }
}

}  // namespace
}  // namespace pc
