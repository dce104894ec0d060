#include "modules/keyboard.h"

#include <array>
#include <cstdint>

#include "platform/code_names.h"

namespace prog {

bool keyLeft, keyRight, keyUp, keyDown, keyEscape, keyLeftShift, keyRightShift, keyCtrl, keyAlt,
    keySpace, keyEnter, keyW, keyA, keyS, keyD;

pc::InterruptHandler savedKeyboardVector;

namespace {

constexpr std::uint8_t kKeyboardVector = 9;
constexpr std::uint16_t kKeyboardPort = 0x60;

struct KeyOfFlag {
  std::uint8_t makeCode;  // the break code is the make code + 80h
  bool* flag;
};

constexpr KeyOfFlag kKeys[] = {{0x4B, &keyLeft},       {0x4D, &keyRight},  {0x48, &keyUp},
                               {0x50, &keyDown},       {0x01, &keyEscape}, {0x2A, &keyLeftShift},
                               {0x36, &keyRightShift}, {0x1D, &keyCtrl},   {0x38, &keyAlt},
                               {0x39, &keySpace},      {0x1C, &keyEnter},  {0x11, &keyW},
                               {0x1E, &keyA},          {0x1F, &keyS},      {0x20, &keyD}};

// The flag of each make code (and, with bit 7 set, of its break code); null for the rest. E0h,
// the prefix of the extended keys, lands on 60h, which is no make code, so it changes nothing
// and is not remembered.
constexpr std::array<bool*, 128> MakeFlagOfCode() {
  std::array<bool*, 128> table{};
  for (const KeyOfFlag& key : kKeys) table[key.makeCode] = key.flag;
  return table;
}
constexpr std::array<bool*, 128> kFlagOfCode = MakeFlagOfCode();

}  // namespace

void ClearKeyFlags() {
  for (const KeyOfFlag& key : kKeys) *key.flag = false;
}

void InstallKeyboard() {
  savedKeyboardVector = pc::GetIntVec(kKeyboardVector);
  pc::SetIntVec(kKeyboardVector, KeyboardInterrupt);
  pc::AddExitProc(RestoreKeyboard);
}

void RestoreKeyboard() {
  pc::SetIntVec(kKeyboardVector, savedKeyboardVector);
}

void KeyboardInterrupt() {
  // The original saves the registers it uses first and restores them last; a C++ function
  // needs neither.
  //
  // One waiting character goes before this event's own character can come in, so the buffer
  // never holds a backlog: a typed '+' or '-' stays readable only until the next key event.
  if (pc::KeyPressed()) pc::ReadKey();
  const std::uint8_t code = pc::Port(kKeyboardPort);
  if (bool* flag = kFlagOfCode[code & 0x7F]) *flag = (code & 0x80) == 0;
  // The BIOS handler reads the same byte, acknowledges the interrupt controller and types the
  // key into the buffer; this handler never acknowledges it itself.
  pc::CallInterrupt(savedKeyboardVector);
}

void ResetKeyboardModule() {
  ClearKeyFlags();
  savedKeyboardVector = nullptr;
}

namespace {
// The code a state names (see platform/code_names.h).
const pc::NamedCode kInterruptName("KeyboardInterrupt", &KeyboardInterrupt);
const pc::NamedCode kRestoreName("RestoreKeyboard", &RestoreKeyboard);
}  // namespace

}  // namespace prog
