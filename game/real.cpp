/*
 * Narrows an extended value to a Real's six bytes: split, round to 40 bits, repack.
 */
#include "game/real.h"

#include <cmath>

#include "platform/extended_parts.h"
#include "platform/pc.h"

namespace prog {

namespace {

// The two biases differ by 16,383 - 129.
constexpr int kExponentOffset = 16254;

}  // namespace

std::array<std::uint8_t, 6> Real::Narrow(long double value) {
  if (std::isnan(value)) pc::RunError(pc::kErrInvalidFloatOp);
  if (std::isinf(value)) pc::RunError(pc::kErrFloatOverflow);
  const pc::ExtendedParts e = pc::SplitExtended(value);
  // Tested before rounding, so a value just under 2^-128 becomes 0 even where rounding would reach
  // 2^-128.
  if (e.exponent <= kExponentOffset) return {};  // below 2^-128, zero included
  std::uint64_t top = e.significand >> 24;
  int exponent = e.exponent - kExponentOffset;
  if ((e.significand >> 23) & 1) {
    ++top;
    if (top >> 40) {  // carried out of the top bit: the next power of two
      top >>= 1;
      ++exponent;
    }
  }
  // Tested after the carry, which can lift 255 to 256.
  if (exponent > 255) pc::RunError(pc::kErrFloatOverflow);
  // The leading 1, bit 39, is implied and not stored; its place takes the sign.
  const std::uint64_t fraction = top & ((std::uint64_t{1} << 39) - 1);
  std::array<std::uint8_t, 6> bytes;
  bytes[0] = static_cast<std::uint8_t>(exponent);
  for (int i = 1; i <= 4; ++i) bytes[i] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
  bytes[5] = static_cast<std::uint8_t>((fraction >> 32) & 0x7F) | (e.negative ? 0x80 : 0);
  return bytes;
}

}  // namespace prog
