// The parts of an extended value in the web build, where long double is a quad that
// host/web/extended.cpp keeps to extended values.
#include "game/extended_parts.h"
#include "host/web/extended.h"

namespace prog {

ExtendedParts SplitExtended(long double value) {
  const host::ExtendedParts parts = host::SplitExtended(value);
  return {parts.significand, parts.exponent, parts.negative};
}

long double JoinExtended(const ExtendedParts& e) {
  return host::JoinExtended({e.significand, e.exponent, e.negative});
}

}  // namespace prog
