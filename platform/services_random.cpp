// The language run-time's random numbers.
#include "platform/machine.h"

namespace pc {

long double Random() {
  Machine& m = CurrentMachine();
  const std::uint32_t s = m.randomState() * 134775813u + 1u;
  m.setRandomState(s);
  return static_cast<long double>(s) / 4294967296.0L;
}

void Randomize() {
  Machine& m = CurrentMachine();
  std::uint16_t h, mi, s, hs;
  GetTime(h, mi, s, hs);
  // The seed is the time of day as DOS gives it in CX:DX: hours, minutes, seconds, hundredths.
  m.setRandomState(m.config().seed ? *m.config().seed
                                   : static_cast<std::uint32_t>(h) << 24 | mi << 16 | s << 8 | hs);
}

}  // namespace pc
