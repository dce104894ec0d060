/*
 * Checks the mouse button reading and the beep against a simulated machine. Button events are
 * pushed into the machine and read back through the driver call, while a speaker log records tone
 * changes with their times. The mouse register record and the observer pointer are globals that
 * outlive a test, so the tests set them up or reset them themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "modules/beep.h"
#include "modules/mouse.h"
#include "modules/run_observer.h"
#include "modules/test_machine.h"

namespace prog {
namespace {

using testing::SpeakerLog;
using testing::TestMachine;

TEST(MouseLeftButton, ReportsTheButtonWhileItIsHeld) {
  TestMachine tm;
  mouseRegisters = {};
  EXPECT_FALSE(MouseLeftButton());
  tm.machine.pushEvent({0, pc::HostEvent::Kind::MouseLeft, 0, true});
  EXPECT_TRUE(MouseLeftButton());
  EXPECT_TRUE(MouseLeftButton()) << "state, not clicks";
  tm.machine.pushEvent({0, pc::HostEvent::Kind::MouseLeft, 0, false});
  EXPECT_FALSE(MouseLeftButton());
  EXPECT_EQ(mouseRegisters.ax, 3);
}

TEST(MouseLeftButton, TheRecordKeepsWhatThePreviousCallLeft) {
  TestMachine tm;
  mouseRegisters = {};
  mouseRegisters.si = 0x1234;
  // A value other than 3 shows that the call itself loads AX.
  mouseRegisters.ax = 0x99;
  MouseLeftButton();
  EXPECT_EQ(mouseRegisters.ax, 3);
  EXPECT_EQ(mouseRegisters.si, 0x1234);
}

struct ButtonObserver : RunObserver {
  void input(Input which, bool& value) override {
    seen.push_back(which);
    value = true;
  }
  std::vector<Input> seen;
};

TEST(MouseLeftButton, TheObserverSeesAndMayReplaceTheButton) {
  TestMachine tm;
  ButtonObserver observer;
  runObserver = &observer;
  const bool held = MouseLeftButton();
  // The observer is a local object, so the global pointer must be cleared before it goes out of
  // scope.
  runObserver = nullptr;
  EXPECT_TRUE(held);
  EXPECT_EQ(observer.seen, std::vector<Input>{Input::Mouse});
}

TEST(Beep, ThreeThousandHertzForThreeMilliseconds) {
  SpeakerLog speaker;
  TestMachine tm({}, &speaker);
  const pc::Nanos start = tm.machine.now();
  Beep();
  ASSERT_EQ(speaker.Tones(), (std::vector<std::uint16_t>{3000, 0}));
  EXPECT_GE(speaker.changes[1].time - speaker.changes[0].time, 3'000'000);
  // Times are in nanoseconds: the tone must last 3 ms and may run at most 0.2 ms over.
  EXPECT_LT(speaker.changes[1].time - speaker.changes[0].time, 3'200'000);
  EXPECT_GE(tm.machine.now(), start + 3'000'000) << "the caller is held until the tone is over";
}

}  // namespace
}  // namespace prog
