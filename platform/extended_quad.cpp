// The coprocessor's arithmetic where long double is the 128-bit quad format (113 significand
// bits), as in wasm, instead of the x87's 80-bit extended format (64), in which the program
// computes. The compiler computes quads in the routines of its run-time library. This file defines
// those routines itself, so the linker takes these instead: each reads its operands as the x87
// would hold them (rounded to 64 bits, which only changes a constant the compiler kept in quad
// precision) and rounds its result to 64 bits, to nearest with ties to even, as the x87 does under
// the precision control that every x86 system sets. Both formats have the same 15-bit exponent, so
// every result is exactly the extended value, denormals included, held in a quad. rintl and
// nearbyintl are here too: the C library's round by adding 2^112, a quad trick that 64-bit
// additions would break.
//
// Nothing here may compute in long double: that would call these routines again.
#include <bit>
#include <cfloat>
#include <cstring>
#include <utility>

#include "platform/extended_parts.h"

#if LDBL_MANT_DIG == 113

namespace pc {

namespace {

using U128 = unsigned __int128;

constexpr int kBias = 16383;
constexpr int kMaxBiased = 0x7FFF;
constexpr U128 kOne = 1;
constexpr U128 kQuadFraction = (kOne << 112) - 1;

U128 Bits(long double v) {
  U128 b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

long double FromBits(U128 b) {
  long double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// An operand or result: zero, a finite value significand x 2^(exponent - 63) with bit 63 of the
// significand set (exponent unbiased), an infinity or a NaN (its quad bits kept).
struct Value {
  enum class Kind { Zero, Finite, Infinite, NaN };
  Kind kind = Kind::Zero;
  bool negative = false;
  int exponent = 0;
  std::uint64_t significand = 0;
  U128 nanBits = 0;
};

Value Zero(bool negative) {
  return {Value::Kind::Zero, negative, 0, 0, 0};
}
Value Infinity(bool negative) {
  return {Value::Kind::Infinite, negative, 0, 0, 0};
}
// What an invalid operation gives: the x87's "indefinite", a negative quiet NaN.
Value Indefinite() {
  return {Value::Kind::NaN, true, 0, 0,
          kOne << 127 | static_cast<U128>(kMaxBiased) << 112 | kOne << 111};
}
Value Quieted(const Value& nan) {
  Value v = nan;
  v.nanBits |= kOne << 111;
  return v;
}

int TopBit(U128 m) {
  const auto high = static_cast<std::uint64_t>(m >> 64);
  return high ? 127 - std::countl_zero(high) : 63 - std::countl_zero(static_cast<std::uint64_t>(m));
}

// m x 2^lsbExponent, rounded to the extended format (64 bits, fewer for a denormal: the x87's
// smallest step is 2^-16445). `sticky` says the true value is a little above that: some nonzero
// bits lie below m's last.
Value Round(bool negative, int lsbExponent, U128 m, bool sticky) {
  if (m == 0) return Zero(negative);
  const int top = TopBit(m);
  const int leading = lsbExponent + top;  // unbiased exponent of the leading bit
  int shift = top - 63;
  if (leading + kBias < 1) shift += 1 - (leading + kBias);  // a denormal keeps fewer bits
  U128 kept = m;
  if (shift > 0) {
    const U128 rest = shift >= 128 ? m : m & ((kOne << shift) - 1);
    kept = shift >= 128 ? 0 : m >> shift;
    const U128 half = shift > 128 ? 0 : kOne << (shift - 1);
    if (shift <= 128 && (rest > half || (rest == half && (sticky || (kept & 1))))) ++kept;
  } else {
    kept = m << -shift;
  }
  if (kept == 0) return Zero(negative);
  const int keptTop = TopBit(kept);  // 64 when rounding carried into a new bit
  const int exponent = lsbExponent + shift + keptTop;
  if (exponent + kBias >= kMaxBiased) return Infinity(negative);
  Value v;
  v.kind = Value::Kind::Finite;
  v.negative = negative;
  v.exponent = exponent;
  v.significand =
      static_cast<std::uint64_t>(keptTop > 63 ? kept >> (keptTop - 63) : kept << (63 - keptTop));
  return v;
}

Value Unpack(long double x) {
  const U128 b = Bits(x);
  const bool negative = (b >> 127) != 0;
  const int biased = static_cast<int>(b >> 112) & kMaxBiased;
  const U128 fraction = b & kQuadFraction;
  if (biased == kMaxBiased) {
    if (fraction == 0) return Infinity(negative);
    Value nan{Value::Kind::NaN, negative, 0, 0, b};
    return nan;
  }
  if (biased == 0 && fraction == 0) return Zero(negative);
  const U128 m = biased ? fraction | kOne << 112 : fraction;
  return Round(negative, (biased ? biased : 1) - kBias - 112, m, false);
}

long double Pack(const Value& v) {
  const U128 sign = static_cast<U128>(v.negative) << 127;
  switch (v.kind) {
    case Value::Kind::Zero:
      return FromBits(sign);
    case Value::Kind::Infinite:
      return FromBits(sign | static_cast<U128>(kMaxBiased) << 112);
    case Value::Kind::NaN:
      return FromBits(v.nanBits);
    case Value::Kind::Finite:
      break;
  }
  const int biased = v.exponent + kBias;
  if (biased >= 1) {
    const U128 fraction = (static_cast<U128>(v.significand) << 49) & kQuadFraction;
    return FromBits(sign | static_cast<U128>(biased) << 112 | fraction);
  }
  // Below the normal range: a quad subnormal, whose last bit is 2^-16494. The x87's denormals
  // end at 2^-16445, so no bit is lost.
  const int up = biased + 48;
  const U128 significand = v.significand;
  return FromBits(sign | (up >= 0 ? significand << up : significand >> -up));
}

Value Add(Value a, Value b) {
  using K = Value::Kind;
  if (a.kind == K::NaN) return Quieted(a);
  if (b.kind == K::NaN) return Quieted(b);
  if (a.kind == K::Infinite) {
    if (b.kind == K::Infinite && a.negative != b.negative) return Indefinite();
    return a;
  }
  if (b.kind == K::Infinite) return b;
  if (a.kind == K::Zero && b.kind == K::Zero) return Zero(a.negative && b.negative);
  if (a.kind == K::Zero) return b;
  if (b.kind == K::Zero) return a;
  if (b.exponent > a.exponent || (b.exponent == a.exponent && b.significand > a.significand)) {
    std::swap(a, b);
  }
  // The larger significand in bits 126 to 63, the smaller shifted right from there.
  const U128 big = static_cast<U128>(a.significand) << 63;
  U128 small = static_cast<U128>(b.significand) << 63;
  const int distance = a.exponent - b.exponent;
  bool sticky = false;
  if (distance >= 127) {
    sticky = true;
    small = 0;
  } else if (distance > 0) {
    sticky = (small & ((kOne << distance) - 1)) != 0;
    small >>= distance;
  }
  const int lsb = a.exponent - 126;
  if (a.negative == b.negative) return Round(a.negative, lsb, big + small, sticky);
  if (big == small && !sticky) return Zero(false);  // an exact cancellation is +0
  // With bits dropped below `small`, the difference lies strictly between big - small - 1 and
  // big - small: the former, with the sticky bit.
  return Round(a.negative, lsb, big - small - (sticky ? 1 : 0), sticky);
}

Value Multiply(const Value& a, const Value& b) {
  using K = Value::Kind;
  if (a.kind == K::NaN) return Quieted(a);
  if (b.kind == K::NaN) return Quieted(b);
  const bool negative = a.negative != b.negative;
  if (a.kind == K::Infinite || b.kind == K::Infinite) {
    if (a.kind == K::Zero || b.kind == K::Zero) return Indefinite();
    return Infinity(negative);
  }
  if (a.kind == K::Zero || b.kind == K::Zero) return Zero(negative);
  const U128 product = static_cast<U128>(a.significand) * b.significand;
  return Round(negative, a.exponent + b.exponent - 126, product, false);
}

Value Divide(const Value& a, const Value& b) {
  using K = Value::Kind;
  if (a.kind == K::NaN) return Quieted(a);
  if (b.kind == K::NaN) return Quieted(b);
  const bool negative = a.negative != b.negative;
  if (a.kind == K::Infinite) return b.kind == K::Infinite ? Indefinite() : Infinity(negative);
  if (b.kind == K::Infinite) return Zero(negative);
  if (b.kind == K::Zero) return a.kind == K::Zero ? Indefinite() : Infinity(negative);
  if (a.kind == K::Zero) return Zero(negative);
  // 66 quotient bits: enough for 64 and the rounding bit whichever significand is larger.
  const U128 numerator = static_cast<U128>(a.significand) << 64;
  U128 quotient = numerator / b.significand;
  U128 remainder = numerator % b.significand;
  quotient <<= 1;
  remainder <<= 1;
  if (remainder >= b.significand) {
    quotient |= 1;
    remainder -= b.significand;
  }
  return Round(negative, a.exponent - b.exponent - 65, quotient, remainder != 0);
}

// -1, 0 or 1 for less, equal, greater; 2 when either is a NaN.
int Compare(const Value& a, const Value& b) {
  using K = Value::Kind;
  if (a.kind == K::NaN || b.kind == K::NaN) return 2;
  if (a.kind == K::Zero && b.kind == K::Zero) return 0;
  // Order by sign, then by magnitude: infinity above every exponent, zero below.
  auto magnitude = [](const Value& v) -> U128 {
    if (v.kind == K::Zero) return 0;
    if (v.kind == K::Infinite) return ~U128{0};
    return static_cast<U128>(static_cast<std::uint32_t>(v.exponent + kBias + 64)) << 64 |
           v.significand;
  };
  const bool aNegative = a.negative && a.kind != K::Zero;
  const bool bNegative = b.negative && b.kind != K::Zero;
  if (aNegative != bNegative) return aNegative ? -1 : 1;
  const U128 ma = magnitude(a), mb = magnitude(b);
  if (ma == mb) return 0;
  return (ma < mb) != aNegative ? -1 : 1;
}

// To the nearest integer, a half to the even one, as the x87's FRNDINT in its default mode.
Value RoundToInteger(const Value& v) {
  if (v.kind != Value::Kind::Finite || v.exponent >= 63) return v;
  if (v.exponent < -1) return Zero(v.negative);
  const int shift = 63 - v.exponent;  // 1 to 64
  const U128 m = v.significand;
  U128 kept = m >> shift;
  const U128 rest = m & ((kOne << shift) - 1);
  const U128 half = kOne << (shift - 1);
  if (rest > half || (rest == half && (kept & 1))) ++kept;
  return Round(v.negative, 0, kept, false);
}

}  // namespace

ExtendedParts SplitExtended(long double value) {
  const Value v = Unpack(value);
  ExtendedParts p;
  p.negative = v.negative;
  switch (v.kind) {
    case Value::Kind::Zero:
      break;
    case Value::Kind::Infinite:
      p.exponent = kMaxBiased;
      p.significand = std::uint64_t{1} << 63;
      break;
    case Value::Kind::NaN:
      p.exponent = kMaxBiased;
      p.significand = std::uint64_t{3} << 62 | static_cast<std::uint64_t>(v.nanBits >> 49);
      break;
    case Value::Kind::Finite:
      if (v.exponent + kBias >= 1) {
        p.exponent = static_cast<std::uint16_t>(v.exponent + kBias);
        p.significand = v.significand;
      } else {  // a denormal: exponent field 0, standing for 2^-16382, no leading bit
        p.significand = v.significand >> (1 - (v.exponent + kBias));
      }
      break;
  }
  return p;
}

long double JoinExtended(const ExtendedParts& p) {
  if (p.exponent == kMaxBiased) {
    const bool nan = (p.significand << 1) != 0;
    Value v = nan ? Indefinite() : Infinity(p.negative);
    if (nan) {
      v.nanBits = static_cast<U128>(p.negative) << 127 | static_cast<U128>(kMaxBiased) << 112 |
                  (static_cast<U128>(p.significand << 1) << 48 & kQuadFraction) | kOne << 111;
    }
    return Pack(v);
  }
  return Pack(Round(p.negative, (p.exponent ? p.exponent : 1) - kBias - 63, p.significand, false));
}

}  // namespace pc

// The run-time library's entry points, with its names and calling convention.
extern "C" {

long double __addtf3(long double a, long double b) {
  return pc::Pack(pc::Add(pc::Unpack(a), pc::Unpack(b)));
}

long double __subtf3(long double a, long double b) {
  pc::Value nb = pc::Unpack(b);
  nb.negative = !nb.negative;
  return pc::Pack(pc::Add(pc::Unpack(a), nb));
}

long double __multf3(long double a, long double b) {
  return pc::Pack(pc::Multiply(pc::Unpack(a), pc::Unpack(b)));
}

long double __divtf3(long double a, long double b) {
  return pc::Pack(pc::Divide(pc::Unpack(a), pc::Unpack(b)));
}

// The comparisons answer as the library's do: a sign that holds for the relation asked, with
// unordered operands making every relation but "not equal" false.
int __letf2(long double a, long double b) {
  const int c = pc::Compare(pc::Unpack(a), pc::Unpack(b));
  return c == 2 ? 1 : c;
}
int __lttf2(long double a, long double b) {
  return __letf2(a, b);
}
int __eqtf2(long double a, long double b) {
  return __letf2(a, b);
}
int __netf2(long double a, long double b) {
  return __letf2(a, b);
}
int __cmptf2(long double a, long double b) {
  return __letf2(a, b);
}
int __getf2(long double a, long double b) {
  const int c = pc::Compare(pc::Unpack(a), pc::Unpack(b));
  return c == 2 ? -1 : c;
}
int __gttf2(long double a, long double b) {
  return __getf2(a, b);
}
int __unordtf2(long double a, long double b) {
  return pc::Compare(pc::Unpack(a), pc::Unpack(b)) == 2;
}

long double rintl(long double x) {
  return pc::Pack(pc::RoundToInteger(pc::Unpack(x)));
}
long double nearbyintl(long double x) {
  return rintl(x);
}

}  // extern "C"

#endif  // LDBL_MANT_DIG == 113
