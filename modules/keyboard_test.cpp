#include "modules/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "modules/test_machine.h"

namespace prog {
namespace {

using testing::TestMachine;

struct Keyboard : ::testing::Test {
  Keyboard() {
    ResetKeyboardModule();
    InstallKeyboard();
  }
  // Delivers key bytes as the keyboard sends them; the next interrupt point runs the handler.
  void Send(const std::vector<std::uint8_t>& codes) {
    for (std::uint8_t code : codes)
      tm.machine.pushEvent({0, pc::HostEvent::Kind::ScanCode, code, true});
    tm.machine.interruptPoint();
  }
  // The characters waiting in the keyboard buffer, taken out.
  std::vector<std::uint8_t> TakeAll() {
    std::vector<std::uint8_t> characters;
    while (pc::KeyPressed()) characters.push_back(pc::ReadKey());
    return characters;
  }
  TestMachine tm;
};

TEST_F(Keyboard, EachFlagFollowsItsMakeAndBreakCodes) {
  struct Case {
    bool* flag;
    std::uint8_t make;
  };
  const Case cases[] = {{&keyLeft, 0x4B},       {&keyRight, 0x4D},  {&keyUp, 0x48},
                        {&keyDown, 0x50},       {&keyEscape, 0x01}, {&keyLeftShift, 0x2A},
                        {&keyRightShift, 0x36}, {&keyCtrl, 0x1D},   {&keyAlt, 0x38},
                        {&keySpace, 0x39},      {&keyEnter, 0x1C},  {&keyW, 0x11},
                        {&keyA, 0x1E},          {&keyS, 0x1F},      {&keyD, 0x20}};
  for (const Case& c : cases) {
    Send({c.make});
    int held = 0;
    for (const Case& other : cases) held += *other.flag;
    EXPECT_TRUE(*c.flag) << int{c.make};
    EXPECT_EQ(held, 1) << "only its own flag, for " << int{c.make};
    Send({c.make});  // the keyboard's repeat
    EXPECT_TRUE(*c.flag) << int{c.make};
    Send({static_cast<std::uint8_t>(c.make + 0x80)});
    EXPECT_FALSE(*c.flag) << int{c.make};
    Send({static_cast<std::uint8_t>(c.make + 0x80)});  // released again: stays false
    EXPECT_FALSE(*c.flag) << int{c.make};
  }
}

TEST_F(Keyboard, TheExtendedPrefixIsNotRemembered) {
  Send({0xE0, 0x1D});
  EXPECT_TRUE(keyCtrl);
  Send({0xE0, 0x4B});
  EXPECT_TRUE(keyLeft);
  Send({0xE0, 0xCB});
  EXPECT_FALSE(keyLeft);
  EXPECT_TRUE(keyCtrl);
}

TEST_F(Keyboard, ReleasingOneShiftLeavesTheOther) {
  Send({0x2A, 0x36, 0xB6});
  EXPECT_TRUE(keyLeftShift);
  EXPECT_FALSE(keyRightShift);
}

TEST_F(Keyboard, AnUnknownCodeChangesNoFlagButStillTakesAWaitingCharacterAndChains) {
  Send({0x39, 0x10});  // Space held; then q typed
  ASSERT_EQ(TakeAll(), std::vector<std::uint8_t>{'q'});
  Send({0x13});  // r typed
  Send({0x3B});  // F1: no flag; takes the r, and the BIOS types F1 as 0 and its scan code
  EXPECT_TRUE(keySpace);
  EXPECT_EQ(pc::ReadKey(), 0);
  EXPECT_EQ(pc::ReadKey(), 0x3B);
  EXPECT_FALSE(pc::KeyPressed());
}

TEST_F(Keyboard, EachKeyEventTakesOutTheCharacterBeforeIt) {
  // A typed character stays until the next key event, normally its own key's release.
  Send({0x2A, 0x0D});  // Shift, '=' gives '+'
  EXPECT_TRUE(pc::KeyPressed());
  Send({0x8D});
  EXPECT_FALSE(pc::KeyPressed());

  // No backlog: of two characters typed between two readings only the later is there.
  Send({0x1E, 0x30});
  EXPECT_EQ(TakeAll(), std::vector<std::uint8_t>{'B'});  // Shift is still held

  // Without a further key event the character stays.
  Send({0xAA, 0x0C});  // Shift released, '-' typed
  for (int i = 0; i < 3; ++i) pc::Delay(100);
  EXPECT_EQ(TakeAll(), std::vector<std::uint8_t>{'-'});
}

TEST_F(Keyboard, ReadKeyHandsOutTheCharacterKeyPressedSawBeforeAnyLaterKeyEvent) {
  // A live host's key event may come between the frame loop's KeyPressed and its ReadKey, at
  // the same machine time; it waits for the next interrupt point after the character is out.
  Send({0x13});  // r typed
  ASSERT_TRUE(pc::KeyPressed());
  tm.machine.pushEvent({-1, pc::HostEvent::Kind::ScanCode, 0x93, false});  // r released
  EXPECT_EQ(pc::ReadKey(), 'r');
  tm.machine.interruptPoint();
  EXPECT_FALSE(pc::KeyPressed());
}

TEST_F(Keyboard, RestoreKeyboardPutsThePreviousHandlerBack) {
  EXPECT_EQ(pc::GetIntVec(9), &KeyboardInterrupt);
  RestoreKeyboard();
  EXPECT_EQ(pc::GetIntVec(9), savedKeyboardVector);
  EXPECT_NE(savedKeyboardVector, &KeyboardInterrupt);
  // The flags keep their last values and nothing changes them any more.
  Send({0x39});
  EXPECT_FALSE(keySpace);
}

TEST_F(Keyboard, EveryEndOfTheProgramPutsThePreviousHandlerBack) {
  const pc::InterruptHandler previous = savedKeyboardVector;
  const auto error = testing::EndOf([] { pc::RunError(207); });
  EXPECT_EQ(error.kind, pc::ProgramEnd::Kind::RuntimeError);
  EXPECT_EQ(pc::GetIntVec(9), previous);

  InstallKeyboard();
  testing::EndOf([] { pc::StopProgram(0); });
  EXPECT_EQ(pc::GetIntVec(9), previous);
}

TEST(KeyboardStartUp, ClearKeyFlagsClearsEveryFlag) {
  bool* flags[] = {&keyLeft,      &keyRight,      &keyUp,   &keyDown, &keyEscape,
                   &keyLeftShift, &keyRightShift, &keyCtrl, &keyAlt,  &keySpace,
                   &keyEnter,     &keyW,          &keyA,    &keyS,    &keyD};
  for (bool* f : flags) *f = true;
  ClearKeyFlags();
  for (bool* f : flags) EXPECT_FALSE(*f);
}

}  // namespace
}  // namespace prog
