#include "modules/numbers.h"

#include <cmath>
#include <limits>

#include "platform/pc.h"

namespace prog {

std::int32_t Round(long double value) {
  if (std::isnan(value)) pc::RunError(pc::kErrInvalidFloatOp);
  // rintl rounds in the current mode, which the machine checks at start-up is the default one:
  // to nearest with ties to even, as the coprocessor's integer store does. (nearbyintl gives the
  // same results but saves and restores the exception flags, at thirty times the cost.)
  const long double rounded = std::rintl(value);
  if (rounded < static_cast<long double>(std::numeric_limits<std::int32_t>::min()) ||
      rounded > static_cast<long double>(std::numeric_limits<std::int32_t>::max())) {
    pc::RunError(pc::kErrInvalidFloatOp);
  }
  // Through double, exact for a whole number of this size: the compiler's own conversion of an
  // extended value switches the coprocessor's rounding mode to truncation and back.
  return static_cast<std::int32_t>(static_cast<double>(rounded));
}

void SingleStoreFailed(long double value) {
  pc::RunError(std::isnan(value) ? pc::kErrInvalidFloatOp : pc::kErrFloatOverflow);
}

long double Divide(long double a, long double b) {
  if (b == 0) pc::RunError(pc::kErrDivisionByZero);
  return a / b;
}

}  // namespace prog
