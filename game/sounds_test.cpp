/*
 * Runs the sound effects on a simulated machine and compares the recorded speaker tones and
 * elapsed machine time with expected values. Fixed effects go through one table, which also checks
 * the name announced to the observer. The random effect is checked by repeating its generator
 * arithmetic beside it from a chosen seed.
 */
#include "game/sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "modules/beep.h"
#include "modules/run_observer.h"
#include "modules/test_machine.h"
#include "platform/timeline.h"

namespace prog {
namespace {

using testing::SpeakerLog;
using testing::TestMachine;
using Tones = std::vector<std::uint16_t>;

Tones Sweep(int from, int to) {
  Tones tones;
  for (int f = from; f <= to; ++f) tones.push_back(static_cast<std::uint16_t>(f));
  return tones;
}

Tones Then(Tones tones, const Tones& more) {
  tones.insert(tones.end(), more.begin(), more.end());
  return tones;
}

struct NameLog : RunObserver {
  void sound(const char* name) override { names.emplace_back(name); }
  std::vector<std::string> names;
};

TEST(SoundEffects, EachPlaysItsTonesInOrderAndEndsWithTheSpeakerOff) {
  Tones split = Sweep(300, 350);
  // Each step adds a high tone and one 3200 Hz lower: 3300 then 100, up to 3700 then 500. That
  // makes 401 pairs, the 802 in the table.
  for (int f = 3300; f <= 3700; ++f) {
    split.push_back(static_cast<std::uint16_t>(f));
    split.push_back(static_cast<std::uint16_t>(f - 3200));
  }
  struct Case {
    const char* name;
    std::function<void()> effect;
    Tones tones;
    int toneOperations;  // each costs the speaker's time per tone
    pc::Nanos waits;
  };
  const Case cases[] = {
      {"FireSound", FireSound, Then(Sweep(100, 600), {0}), 502, 0},
      {"ShieldBreakSound", ShieldBreakSound, Then(Sweep(500, 2000), {0}), 1502, 0},
      {"SplitSound", SplitSound, Then(split, {0}), 51 + 802 + 1, 0},
      {"BounceSound", BounceSound, {300, 0}, 2, 3'000'000},
      {"Beep", Beep, {3000, 0}, 2, 3'000'000},
  };
  for (const Case& c : cases) {
    SpeakerLog speaker;
    TestMachine tm({}, &speaker);
    NameLog names;
    runObserver = &names;
    const pc::Nanos start = tm.machine.now();
    c.effect();
    // Cleared before `names` goes out of scope, as the global pointer would otherwise dangle.
    runObserver = nullptr;
    EXPECT_EQ(names.names, std::vector<std::string>{c.name});
    EXPECT_EQ(speaker.Tones(), c.tones) << c.name;
    EXPECT_EQ(tm.machine.now() - start, c.toneOperations * pc::kToneCost + c.waits) << c.name;
  }
}

TEST(SoundEffects, LifeLostSoundDrawsAFreshRandomNumberForEachOfItsTones) {
  std::uint32_t inverse = 134775813u;  // Newton's iteration for the inverse modulo 2^32
  // Starting from the multiplier itself gives 3 correct low bits; each pass doubles them, so five
  // passes more than cover 32.
  for (int i = 0; i < 5; ++i) inverse *= 2u - 134775813u * inverse;
  // The second seed's first draws are 0 and 2^-32: tones of 1 and 2 Hz, which leave the
  // speaker as it was, off.
  for (std::uint32_t seed : {0x1234567u, (0u - 1u) * inverse}) {
    SpeakerLog speaker;
    TestMachine tm({}, &speaker);
    tm.machine.setRandomState(seed);
    LifeLostSound();
    std::uint32_t s = seed;
    Tones expected;
    for (int i = 1; i <= 500; ++i) {
      // Unsigned wraparound supplies the modulo 2^32; the second seed goes to 0, then 1.
      s = s * 134775813u + 1u;
      const long double r = static_cast<long double>(s) / 4294967296.0L;
      const auto hz = static_cast<std::uint16_t>(std::nearbyintl(r * 1000 + i));
      if (hz > 18) expected.push_back(hz);
    }
    expected.push_back(0);
    EXPECT_EQ(speaker.Tones(), expected) << seed;
    EXPECT_EQ(tm.machine.randomState(), s) << seed << ": exactly 500 draws";
    // Counts 500 tones plus the final switch-off, so frequencies left out of `expected` still cost
    // their time.
    EXPECT_EQ(tm.machine.now(), 501 * pc::kToneCost) << seed;
  }
}

}  // namespace
}  // namespace prog
