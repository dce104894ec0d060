#include "modules/clock.h"

#include <cstdint>

#include "modules/run_observer.h"
#include "platform/pc.h"

namespace prog {

Single Clock() {
  std::uint16_t hours, minutes, seconds, hundredths;
  pc::GetTime(hours, minutes, seconds, hundredths);
  // The time of day changes once in a hundredth of a second, while the speed calibration reads
  // it about 500 times in one: the last reading's value is kept for the next same time.
  struct Reading {
    std::uint32_t time = ~std::uint32_t{0};
    Single value = 0;
  };
  thread_local Reading last;
  const std::uint32_t time = ((hours * 60u + minutes) * 60u + seconds) * 100u + hundredths;
  if (time != last.time) {
    last.time = time;
    last.value =
        ToSingle(((hours * 3600.0L + minutes * 60.0L) + seconds * 1.0L) + hundredths / 100.0L);
  }
  Single reading = last.value;
  if (runObserver) runObserver->clock(reading);
  return reading;
}

std::int32_t RepeatClock(std::int32_t limit) {
  if (runObserver && runObserver->watchesClock()) return 0;
  return static_cast<std::int32_t>(pc::RepeatTimeReadings(limit));
}

ShortText NumberToText(Single value) {
  const std::int16_t number = Low16(Round(value));
  char digits[8];
  int n = 0;
  // Counted as a magnitude in 32 bits, so that -32768 has one.
  std::int32_t magnitude = number < 0 ? -std::int32_t{number} : number;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  ShortText text;
  if (number < 0) text.Append("-");
  while (n > 0) text.Append(std::string_view(&digits[--n], 1));
  return text;
}

}  // namespace prog
