// The speaker, the delay and the time of day.
#include <algorithm>

#include "platform/machine.h"

namespace pc {

void Sound(std::uint16_t hz) {
  Machine& m = CurrentMachine();
  // The timer chip cannot be given a divisor above 65535: 18 Hz and below leave it unchanged.
  if (hz > 18) m.speakerTone(hz);
  m.spend(kToneCost);
}

void NoSound() {
  Machine& m = CurrentMachine();
  m.speakerTone(0);
  m.spend(kToneCost);
}

void Delay(std::uint16_t ms) {
  Machine& m = CurrentMachine();
  m.beginWait();
  m.advanceTo(m.now() + static_cast<Nanos>(ms) * 1'000'000);
}

void GetTime(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
             std::uint16_t& hundredths) {
  Machine& m = CurrentMachine();
  m.spend(kTimeReadCost);
  constexpr std::int64_t kDay = 24 * 60 * 60 * 100;
  std::int64_t t = (m.config().startTimeOfDay + m.now() / 10'000'000) % kDay;
  if (t < 0) t += kDay;
  hundredths = static_cast<std::uint16_t>(t % 100);
  t /= 100;
  second = static_cast<std::uint16_t>(t % 60);
  t /= 60;
  minute = static_cast<std::uint16_t>(t % 60);
  hour = static_cast<std::uint16_t>(t / 60);
}

std::int64_t RepeatTimeReadings(std::int64_t limit) {
  Machine& m = CurrentMachine();
  if (m.config().pacing != Pacing::Simulated || limit <= 0) return 0;
  constexpr Nanos kHundredth = 10'000'000;
  const Nanos now = m.now();
  // Each reading ends kTimeReadCost after the one before; the last must end before the next
  // hundredth begins and before anything else happens.
  const Nanos until = std::min((now / kHundredth + 1) * kHundredth, m.quietUntil());
  if (until <= now) return 0;
  const std::int64_t count = std::min(limit, (until - 1 - now) / kTimeReadCost);
  m.timeline().moveTo(now + count * kTimeReadCost);
  return count;
}

}  // namespace pc
