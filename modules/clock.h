// The clock module: the time of day in seconds, and numbers as decimal text.
#pragma once

#include "modules/numbers.h"
#include "modules/short_text.h"

namespace prog {

// Seconds since midnight, 0 up to just under 86,400. Falls back to 0 at midnight.
Single Clock();

// Takes up to `limit` more readings of Clock at once where each would give the value the last
// reading gave (none when a run observer watches each reading); returns how many. What follows
// is as after that many calls of Clock, each of whose values was the last one's.
std::int32_t RepeatClock(std::int32_t limit);

// The value rounded to the nearest whole number (a half to the even neighbour), of which only
// the low 16 bits count, in decimal: 35.2 gives "35", 40,000 gives "-25536".
ShortText NumberToText(Single value);

}  // namespace prog
