// Prints the results of many extended-precision operations, one a line. Built natively, where
// the x87 computes them, and with emscripten, where platform/extended_quad.cpp does, the two
// outputs must be the same (host/web/test/run_tests.sh compares them).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "platform/extended_parts.h"

namespace {

struct Parts {
  std::uint64_t significand;
  std::uint16_t exponent;  // biased, with the sign in bit 15
};

Parts Split(long double v) {
  const pc::ExtendedParts p = pc::SplitExtended(v);
  return {p.significand, static_cast<std::uint16_t>(p.exponent | (p.negative ? 0x8000 : 0))};
}
long double Join(Parts p) {
  return pc::JoinExtended(
      {p.significand, static_cast<std::uint16_t>(p.exponent & 0x7FFF), (p.exponent & 0x8000) != 0});
}

// Keeps the compiler from folding the operations at compile time.
long double Opaque(long double v) {
  volatile long double x = v;
  return x;
}

void Print(long double v) {
  const Parts p = Split(v);
  if ((p.exponent & 0x7FFF) == 0x7FFF && (p.significand << 1) != 0) {
    std::printf(" nan");  // which NaN comes out of two is not the game's concern
    return;
  }
  std::printf(" %04X:%016llX", p.exponent, static_cast<unsigned long long>(p.significand));
}

std::uint64_t state = 0x2545F4914F6CDD1Dull;
std::uint64_t Next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// A random normal value: a significand of `bits` bits, an exponent near `center`.
long double RandomValue(int bits, int center, int spread) {
  std::uint64_t s = Next() | std::uint64_t{1} << 63;
  if (bits < 64) s &= ~((std::uint64_t{1} << (64 - bits)) - 1);
  int biased = 16383 + center + static_cast<int>(Next() % (2 * spread + 1)) - spread;
  if (biased > 0x7FFE) biased = 0x7FFE;
  if (biased < 1) {  // a denormal: exponent field 0, the significand shifted down
    s = 1 - biased >= 64 ? 1 : s >> (1 - biased);
    biased = 0;
  }
  const int sign = (Next() & 1) ? 0x8000 : 0;
  return Join({s, static_cast<std::uint16_t>(biased | sign)});
}

void Operations(long double a, long double b) {
  a = Opaque(a);
  b = Opaque(b);
  Print(a);
  Print(b);
  std::printf(" |");
  Print(a + b);
  Print(a - b);
  Print(a * b);
  Print(a / b);
  Print(std::nearbyintl(a));
  std::printf(" %d%d%d%d%d%d", a<b, a <= b, a == b, a != b, a> b, a >= b);
  std::printf(" %a %a\n", static_cast<double>(a), static_cast<double>(static_cast<float>(b)));
}

}  // namespace

int main() {
  // Operands of the kinds the game has: reals of 40 bits, results of 64, small integers, and
  // exponents close enough for sums to round, far enough for them to drop bits entirely.
  const struct {
    int bitsA, bitsB, center, spread;
  } kinds[] = {{40, 40, 0, 3}, {64, 64, 0, 2}, {64, 40, 0, 70},     {64, 64, 0, 130},
               {12, 40, 5, 8}, {64, 1, 0, 64}, {64, 64, 16300, 90}, {64, 64, -16300, 90}};
  for (const auto& k : kinds) {
    for (int i = 0; i < 4000; ++i) {
      const long double a = RandomValue(k.bitsA, k.center, 0);
      Operations(a, RandomValue(k.bitsB, k.center, k.spread));
    }
  }
  // Halves, for the rounding to integers and for ties.
  for (int i = -40; i <= 40; ++i) Operations(Opaque(i) / 2, Opaque(i) / 4);
  // Constants as the compiler keeps them, each met with a stored value.
  const long double constants[] = {0.1L, 1.2L, 1.3L, 0.05L, 1.0L / 3, 100.0L, 86399.99L};
  for (long double c : constants) {
    for (int i = 0; i < 200; ++i) Operations(c, RandomValue(40, 0, 4));
  }
  // Zeros, infinities, NaNs, the largest value, denormals and the smallest normal.
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double specials[] = {0.0L,
                                  -0.0L,
                                  inf,
                                  -inf,
                                  std::numeric_limits<long double>::quiet_NaN(),
                                  Join({0xFFFFFFFFFFFFFFFFull, 0x7FFE}),
                                  Join({0x8000000000000000ull, 0x0001}),
                                  Join({0x4000000000000001ull, 0x0000}),
                                  Join({0x0000000000000003ull, 0x8000}),
                                  1.0L,
                                  -3.5L};
  for (long double a : specials) {
    for (long double b : specials) Operations(a, b);
  }
  return 0;
}
