#include <cfloat>
#include <cstring>

#include "platform/extended_parts.h"

// The other format is extended_quad.cpp's.
static_assert(LDBL_MANT_DIG == 64 || LDBL_MANT_DIG == 113,
              "long double is neither the x87's extended format nor the quad format");

#if LDBL_MANT_DIG == 64

namespace pc {

// The x87 extended format: a 64-bit significand with its leading 1 explicit, then 15 bits of
// exponent biased by 16,383 and the sign.
ExtendedParts SplitExtended(long double value) {
  unsigned char raw[sizeof(long double)] = {};
  std::memcpy(raw, &value, sizeof value);
  ExtendedParts e;
  std::memcpy(&e.significand, raw, 8);
  std::uint16_t top;
  std::memcpy(&top, raw + 8, 2);
  e.exponent = top & 0x7FFF;
  e.negative = (top & 0x8000) != 0;
  return e;
}

long double JoinExtended(const ExtendedParts& e) {
  unsigned char raw[sizeof(long double)] = {};
  std::memcpy(raw, &e.significand, 8);
  const std::uint16_t top = static_cast<std::uint16_t>(e.exponent | (e.negative ? 0x8000 : 0));
  std::memcpy(raw + 8, &top, 2);
  long double value;
  std::memcpy(&value, raw, sizeof value);
  return value;
}

}  // namespace pc

#endif
