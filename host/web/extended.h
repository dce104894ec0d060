// The x87's 80-bit extended format in the web build, where long double is the 128-bit quad
// format of wasm. web_extended.cpp replaces the compiler's quad arithmetic with the x87's, so
// that every long double the program computes is an extended value held in a quad; these two
// functions read and write one in the extended layout.
#pragma once

#include <cstdint>

namespace host {

struct ExtendedParts {
  std::uint64_t significand = 0;  // the leading bit explicit, as the x87 keeps it
  std::uint16_t exponent = 0;     // biased by 16,383; 0 for zero and the denormals
  bool negative = false;
};

// The parts of `value` rounded to 64 significand bits (a constant the compiler kept in quad
// precision is read as the x87 would have loaded it).
ExtendedParts SplitExtended(long double value);
long double JoinExtended(const ExtendedParts& parts);

}  // namespace host
