// The program's part of a state: the game's variables (game/state.h) and its modules' (the key
// flags and the chained keyboard handler, the mouse's register record), as a copy and as bytes.
#pragma once

#include <array>
#include <cstdint>

#include "game/state.h"
#include "platform/pc.h"
#include "platform/state_codec.h"

namespace prog {

struct ProgramState {
  BallTable balls{};
  Real stepSize, gravity, maxVerticalSpeed;
  std::int16_t playerX = 0;
  std::uint8_t lives = 0;
  bool shieldActive = false;
  bool harpoonActive = false;
  std::int16_t harpoonX = 0, harpoonY = 0;
  bool bonusActive = false;
  std::int16_t bonusX = 0;
  Real bonusClock;
  std::int16_t frameCount = 0;
  Real fpsClock;
  std::uint8_t lastKey = 0;
  bool allCleared = false;
  std::int16_t ballIndex = 0;
  ImageBuffer<1900> playerImage{};
  ImageBuffer<370> harpoonImage{};
  ImageBuffer<370> lifeImage{};
  ImageBuffer<380> bonusImage{};
  ImageBuffer<2800> shieldImage{};

  std::array<bool, 15> keyFlags{};  // in the order of modules/keyboard.h
  pc::InterruptHandler savedKeyboardVector = nullptr;
  pc::Registers mouseRegisters;
};

// The program's variables now; puts them back.
ProgramState CaptureProgramState();
void ApplyProgramState(const ProgramState& state);

void EncodeProgramState(const ProgramState& state, pc::StateWriter& out);
bool DecodeProgramState(pc::StateReader& in, ProgramState& state);

}  // namespace prog
