// The run-time's number conversions, as the original's floating-point support performs them:
// every expression is evaluated in 80-bit extended (`long double`); turning a result into an
// integer or a 4-byte float can fail, and a failure is a run-time stop, never a wrong value.
#pragma once

#include <cmath>
#include <cstdint>

namespace prog {

// The 4-byte IEEE float of the clock readings and of the range test's arguments.
using Single = float;

// The nearest integer, a half going to the even neighbour, as a 32-bit value. A value outside
// the 32-bit range (or not a number) is an invalid operation: run-time error 207.
std::int32_t Round(long double value);

// The low 16 bits of an integer, as a 16-bit variable keeps them.
constexpr std::int16_t Low16(std::int64_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

// The run-time error of a value that a Single cannot hold: 207 for not a number, else 205.
[[noreturn]] void SingleStoreFailed(long double value);

// A value stored into a Single: nearest, ties to even. Too large a magnitude is an overflow
// (205), not a number an invalid operation (207). Inline: the clock's calibration stores one
// for each of its tens of thousands of readings.
inline Single ToSingle(long double value) {
  const Single single = static_cast<Single>(value);
  if (std::isnan(value) || std::isinf(single)) [[unlikely]] SingleStoreFailed(value);
  return single;
}

// a / b. A zero divisor is run-time error 200: extended arithmetic alone would give an
// infinity and carry on.
long double Divide(long double a, long double b);

}  // namespace prog
