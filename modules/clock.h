// The clock module: the time of day in seconds, and numbers as decimal text.
#pragma once

#include "modules/numbers.h"
#include "modules/short_text.h"

namespace prog {

// Seconds since midnight, 0 up to just under 86,400. Falls back to 0 at midnight.
Single Clock();

// The value rounded to the nearest whole number (a half to the even neighbour), of which only
// the low 16 bits count, in decimal: 35.2 gives "35", 40,000 gives "-25536".
ShortText NumberToText(Single value);

}  // namespace prog
