#include "modules/clock.h"

#include <cstdint>

#include "modules/run_observer.h"
#include "platform/pc.h"

namespace prog {

Single Clock() {
  std::uint16_t hours, minutes, seconds, hundredths;
  pc::GetTime(hours, minutes, seconds, hundredths);
  const long double time =
      ((hours * 3600.0L + minutes * 60.0L) + seconds * 1.0L) + hundredths / 100.0L;
  Single reading = ToSingle(time);
  if (runObserver) runObserver->clock(reading);
  return reading;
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
