// The 6-byte real in which the game keeps every non-integer quantity. It is never computed in:
// a read widens it exactly to 80-bit extended, where all arithmetic and comparisons run, and a
// store narrows the result once. Its 40-bit significand is why the game's values differ from
// what double or extended arithmetic alone would give (0.1 is 0.10000000000002274).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "modules/numbers.h"

namespace prog {

struct Real {
  // Byte 0: exponent, biased by 129 (0: the value is 0). Bytes 1 to 4: fraction bits 0 to 31.
  // Byte 5: fraction bits 32 to 38, and the sign in bit 7.
  std::array<std::uint8_t, 6> bytes{};

  // NOLINTNEXTLINE(google-explicit-constructor): a Real reads as a number, as in the original
  operator long double() const { return Widen(bytes); }
  Real& operator=(long double value) {
    bytes = Narrow(value);
    return *this;
  }

  // The exact extended value of six stored bytes. Every Real (40 significand bits, binary
  // exponents -128 to 126) is a double too, so the bits are put together as a double's and
  // widened from that, exactly: no 10-byte store and reload on the way.
  static long double Widen(const std::array<std::uint8_t, 6>& bytes) {
    if (bytes[0] == 0) return 0.0L;
    // Written out, not looped: the compiler makes the four bytes one load.
    std::uint64_t fraction = static_cast<std::uint64_t>(bytes[1]) |
                             static_cast<std::uint64_t>(bytes[2]) << 8 |
                             static_cast<std::uint64_t>(bytes[3]) << 16 |
                             static_cast<std::uint64_t>(bytes[4]) << 24;
    fraction |= static_cast<std::uint64_t>(bytes[5] & 0x7F) << 32;
    // The biases are 129 and 1,023.
    const std::uint64_t exponent = bytes[0] + std::uint64_t{1023 - 129};
    const std::uint64_t sign = static_cast<std::uint64_t>(bytes[5] >> 7) << 63;
    return static_cast<long double>(std::bit_cast<double>(sign | exponent << 52 | fraction << 13));
  }
  // The stored bytes of an extended value: the top 40 significand bits, rounded by the first
  // bit dropped (halves away from zero). Below 2^-128 gives 0; 2^127 or more after rounding is
  // an overflow (run-time error 205), not a number an invalid operation (207).
  static std::array<std::uint8_t, 6> Narrow(long double value);
};

static_assert(sizeof(Real) == 6);

}  // namespace prog
