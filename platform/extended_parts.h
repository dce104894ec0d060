// The coprocessor's 80-bit extended format, in which the program computes, and the parts of one
// value: the one place that knows how long double is laid out. The build takes the format of its
// compiler's long double: the x87's own (here, inline: the game's Reals go through it at every
// step), or the 128-bit quad format of hosts without the x87, whose arithmetic
// extended_quad.cpp then keeps to extended values.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

static_assert(LDBL_MANT_DIG == 64 || LDBL_MANT_DIG == 113,
              "long double is neither the x87's extended format nor the quad format");

namespace pc {

struct ExtendedParts {
  std::uint64_t significand = 0;  // the leading bit explicit, as the x87 keeps it
  std::uint16_t exponent = 0;     // biased by 16,383; 0 for zero and the denormals
  bool negative = false;
};

#if LDBL_MANT_DIG == 64

// The x87 extended format: a 64-bit significand with its leading 1 explicit, then 15 bits of
// exponent biased by 16,383 and the sign.
inline ExtendedParts SplitExtended(long double value) {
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

inline long double JoinExtended(const ExtendedParts& e) {
  unsigned char raw[sizeof(long double)] = {};
  std::memcpy(raw, &e.significand, 8);
  const std::uint16_t top = static_cast<std::uint16_t>(e.exponent | (e.negative ? 0x8000 : 0));
  std::memcpy(raw + 8, &top, 2);
  long double value;
  std::memcpy(&value, raw, sizeof value);
  return value;
}

#else

// The parts of `value` (in the quad format rounded to 64 significand bits first: a constant the
// compiler kept in quad precision is read as the x87 would have loaded it).
ExtendedParts SplitExtended(long double value);
long double JoinExtended(const ExtendedParts& e);

#endif

}  // namespace pc
