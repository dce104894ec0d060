// The coprocessor's 80-bit extended format, in which the program computes, and the parts of one
// value: the one place that knows how long double is laid out. The build takes the format of its
// compiler's long double: the x87's own (extended_x87.cpp), or the 128-bit quad format of hosts
// without the x87, whose arithmetic extended_quad.cpp then keeps to extended values.
#pragma once

#include <cstdint>

namespace pc {

struct ExtendedParts {
  std::uint64_t significand = 0;  // the leading bit explicit, as the x87 keeps it
  std::uint16_t exponent = 0;     // biased by 16,383; 0 for zero and the denormals
  bool negative = false;
};

// The parts of `value` (in the quad format rounded to 64 significand bits first: a constant the
// compiler kept in quad precision is read as the x87 would have loaded it).
ExtendedParts SplitExtended(long double value);
long double JoinExtended(const ExtendedParts& e);

}  // namespace pc
