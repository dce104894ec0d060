// The parts of an extended value: the one place that knows how long double is laid out. The
// native build reads the x87 format; the web build, where long double is another format kept to
// extended values, has its own version of extended_parts.cpp.
#pragma once

#include <cstdint>

namespace prog {

struct ExtendedParts {
  std::uint64_t significand = 0;  // the leading bit explicit, as the x87 keeps it
  std::uint16_t exponent = 0;     // biased by 16,383
  bool negative = false;
};

ExtendedParts SplitExtended(long double value);
long double JoinExtended(const ExtendedParts& e);

}  // namespace prog
