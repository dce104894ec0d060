// The game's globals, read into a replay's state words.
#include "game/state.h"
#include "host/replay/game_state_record.h"

namespace host {

namespace {

std::uint64_t Word(const prog::Real& r) {
  return RealWord(r.bytes);
}
// Negative values are sign-extended, so -1 becomes a word of all ones, which AppendValue casts
// back and prints as -1.
std::uint64_t Word(std::int64_t v) {
  return static_cast<std::uint64_t>(v);
}

}  // namespace

void CaptureGameState(StateWords& v) {
  static_assert(kBallSlots == prog::kBallSlots);
  // The indices from here to 13 must follow the order of kGlobals, since type and name are looked
  // up by index alone.
  v[0] = Word(prog::stepSize);
  v[1] = Word(prog::playerX);
  v[2] = Word(prog::lives);
  v[3] = prog::shieldActive;
  v[4] = prog::harpoonActive;
  v[5] = Word(prog::harpoonX);
  v[6] = Word(prog::harpoonY);
  v[7] = prog::bonusActive;
  v[8] = Word(prog::bonusX);
  v[9] = Word(prog::bonusClock);
  v[10] = Word(prog::frameCount);
  v[11] = Word(prog::fpsClock);
  v[12] = Word(prog::lastKey);
  v[13] = prog::allCleared;
  for (int slot = 1; slot <= kBallSlots; ++slot) {
    const prog::Ball& b = prog::balls[slot];
    // The game numbers balls from 1 and the words from 0: slot 1 takes words 14 to 23, slot 15
    // words 154 to 163.
    std::uint64_t* w = &v[kGlobalFieldCount + (slot - 1) * kBallFieldCount];
    w[0] = b.active;
    w[1] = Word(b.x);
    w[2] = Word(b.y);
    w[3] = Word(b.launchY);
    w[4] = Word(b.speedX);
    w[5] = Word(b.speedY);
    w[6] = Word(b.launchSpeed);
    w[7] = Word(b.dirX);
    w[8] = Word(b.dirY);
    w[9] = Word(b.flightTime);
  }
}

}  // namespace host
