/*
 * Moves the game's and its modules' variables between the live globals, a ProgramState copy and
 * bytes. CaptureProgramState and ApplyProgramState link the globals with the copy;
 * EncodeProgramState and DecodeProgramState link the copy with the bytes, both through
 * ProgramFields, so that a single list sets the order for both directions. Decoding fills only the
 * copy it is given, and the globals change only when that copy is applied. A new field therefore
 * needs a line in the capture, in the apply and in the list.
 */
#include "game/program_state.h"

#include "modules/keyboard.h"
#include "modules/mouse.h"
#include "platform/code_names.h"

namespace prog {

namespace {

// The key flags in their module's order.
constexpr std::array<bool*, 15> kKeyFlags = {
    &keyLeft, &keyRight, &keyUp,    &keyDown, &keyEscape, &keyLeftShift, &keyRightShift, &keyCtrl,
    &keyAlt,  &keySpace, &keyEnter, &keyW,    &keyA,      &keyS,         &keyD};

// Each part's fields, for a reader (into a part) and a writer (from a const one).
template <class Io, class R>
void RealItem(Io& io, R& r) {
  io.item(r.bytes);
}

template <class Io, class B>
void BallFields(Io& io, B& b) {
  io.item(b.active);
  RealItem(io, b.x);
  RealItem(io, b.y);
  RealItem(io, b.launchY);
  RealItem(io, b.speedX);
  RealItem(io, b.speedY);
  RealItem(io, b.launchSpeed);
  io.item(b.image);
  io.item(b.dirX);
  io.item(b.dirY);
  RealItem(io, b.flightTime);
  io.item(b.width);
  io.item(b.height);
}

// The order of the calls is the byte layout: moving, adding or removing one makes bytes written
// before the change decode into the wrong fields. S is const when writing.
template <class Io, class S>
void ProgramFields(Io& io, S& s) {
  for (auto& b : s.balls.slots) BallFields(io, b);
  RealItem(io, s.stepSize);
  RealItem(io, s.gravity);
  RealItem(io, s.maxVerticalSpeed);
  io.item(s.playerX);
  io.item(s.lives);
  io.item(s.shieldActive);
  io.item(s.harpoonActive);
  io.item(s.harpoonX);
  io.item(s.harpoonY);
  io.item(s.bonusActive);
  io.item(s.bonusX);
  RealItem(io, s.bonusClock);
  io.item(s.frameCount);
  RealItem(io, s.fpsClock);
  io.item(s.lastKey);
  io.item(s.allCleared);
  io.item(s.ballIndex);
  io.item(s.playerImage);
  io.item(s.harpoonImage);
  io.item(s.lifeImage);
  io.item(s.bonusImage);
  io.item(s.shieldImage);
  for (auto& flag : s.keyFlags) io.item(flag);
  // A handler is a code pointer, which means nothing to another build, so its name is stored.
  // Writing fills the string before the shared item call; reading uses it after.
  std::string vector;
  if constexpr (!Io::kReading) {
    const auto name = pc::CodeName(s.savedKeyboardVector);
    if (!name) io.fail("the saved keyboard handler has no name");
    // After a failure an empty name is still passed on, so the sequence of items stays the same.
    vector = name.value_or(std::string());
  }
  io.item(vector);
  // The branch is chosen at compile time because a writer's `s` is const and the assignment below
  // would not compile for it.
  if constexpr (Io::kReading) {
    const auto code = pc::PlainCodeNamed(vector);
    if (!code) io.fail("the state names a keyboard handler that this build does not have");
    s.savedKeyboardVector = code.value_or(nullptr);
  }
  auto& r = s.mouseRegisters;
  for (auto* reg : {&r.ax, &r.bx, &r.cx, &r.dx, &r.bp, &r.si, &r.di, &r.ds, &r.es, &r.flags}) {
    io.item(*reg);
  }
}

}  // namespace

ProgramState CaptureProgramState() {
  ProgramState s;
  s.balls = balls;
  s.stepSize = stepSize;
  s.gravity = gravity;
  s.maxVerticalSpeed = maxVerticalSpeed;
  s.playerX = playerX;
  s.lives = lives;
  s.shieldActive = shieldActive;
  s.harpoonActive = harpoonActive;
  s.harpoonX = harpoonX;
  s.harpoonY = harpoonY;
  s.bonusActive = bonusActive;
  s.bonusX = bonusX;
  s.bonusClock = bonusClock;
  s.frameCount = frameCount;
  s.fpsClock = fpsClock;
  s.lastKey = lastKey;
  s.allCleared = allCleared;
  s.ballIndex = ballIndex;
  s.playerImage = playerImage;
  s.harpoonImage = harpoonImage;
  s.lifeImage = lifeImage;
  s.bonusImage = bonusImage;
  s.shieldImage = shieldImage;
  // Position i must mean the same key here, in the apply and in the bytes.
  for (std::size_t i = 0; i < kKeyFlags.size(); ++i) s.keyFlags[i] = *kKeyFlags[i];
  s.savedKeyboardVector = savedKeyboardVector;
  s.mouseRegisters = mouseRegisters;
  return s;
}

void ApplyProgramState(const ProgramState& s) {
  balls = s.balls;
  stepSize = s.stepSize;
  gravity = s.gravity;
  maxVerticalSpeed = s.maxVerticalSpeed;
  playerX = s.playerX;
  lives = s.lives;
  shieldActive = s.shieldActive;
  harpoonActive = s.harpoonActive;
  harpoonX = s.harpoonX;
  harpoonY = s.harpoonY;
  bonusActive = s.bonusActive;
  bonusX = s.bonusX;
  bonusClock = s.bonusClock;
  frameCount = s.frameCount;
  fpsClock = s.fpsClock;
  lastKey = s.lastKey;
  allCleared = s.allCleared;
  ballIndex = s.ballIndex;
  playerImage = s.playerImage;
  harpoonImage = s.harpoonImage;
  lifeImage = s.lifeImage;
  bonusImage = s.bonusImage;
  shieldImage = s.shieldImage;
  for (std::size_t i = 0; i < kKeyFlags.size(); ++i) *kKeyFlags[i] = s.keyFlags[i];
  savedKeyboardVector = s.savedKeyboardVector;
  mouseRegisters = s.mouseRegisters;
}

void EncodeProgramState(const ProgramState& state, pc::StateWriter& out) {
  ProgramFields(out, state);
}

// On false `state` may hold a mixture of read and unread fields, so the caller must not apply it.
bool DecodeProgramState(pc::StateReader& in, ProgramState& state) {
  ProgramFields(in, state);
  return !in.failed();
}

}  // namespace prog
