#include "game/sounds.h"

#include <cstdint>

#include "modules/numbers.h"
#include "modules/run_observer.h"
#include "platform/pc.h"

namespace prog {

namespace {

void Announce(const char* name) {
  if (runObserver) runObserver->sound(name);
}

}  // namespace

// The sweeps set one frequency after the other with no wait between: each tone lasts as long
// as setting the next one takes, so a sweep's length is the speaker's cost per tone change.

void FireSound() {
  Announce("FireSound");
  for (std::uint16_t hz = 100; hz <= 600; ++hz) pc::Sound(hz);
  pc::NoSound();
}

void ShieldBreakSound() {
  Announce("ShieldBreakSound");
  for (std::uint16_t hz = 500; hz <= 2000; ++hz) pc::Sound(hz);
  pc::NoSound();
}

void SplitSound() {
  Announce("SplitSound");
  for (std::uint16_t hz = 300; hz <= 350; ++hz) pc::Sound(hz);
  for (std::uint16_t hz = 3300; hz <= 3700; ++hz) {
    pc::Sound(hz);
    pc::Sound(static_cast<std::uint16_t>(hz - 3200));
  }
  pc::NoSound();
}

void LifeLostSound() {
  Announce("LifeLostSound");
  // Noise: step i sounds a random frequency from i to i + 1000 Hz. A frequency of 18 Hz or less,
  // possible in the first 18 steps only, leaves the speaker as it was.
  for (int i = 1; i <= 500; ++i)
    pc::Sound(static_cast<std::uint16_t>(Round(pc::Random() * 1000 + i)));
  pc::NoSound();
}

void BounceSound() {
  Announce("BounceSound");
  pc::Sound(300);
  pc::Delay(3);
  pc::NoSound();
}

}  // namespace prog
