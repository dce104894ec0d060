#include "game/crc32.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SPLITSHOT_FOLDED_CRC 1
#endif

namespace prog {

namespace {

// zlib's table-driven CRC, in pieces an uInt can count.
std::uint32_t TableCrc(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const std::size_t piece = std::min<std::size_t>(size, std::size_t{1} << 30);
    crc = static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(piece)));
    data += piece;
    size -= piece;
  }
  return crc;
}

#ifdef SPLITSHOT_FOLDED_CRC

#define SPLITSHOT_CLMUL __attribute__((target("pclmul,sse4.1")))

SPLITSHOT_CLMUL inline __m128i Load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// A lane multiplied by the two halves of `by` and added to the next lane's bytes.
SPLITSHOT_CLMUL inline __m128i Fold(__m128i lane, __m128i by, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(lane, by, 0x00), _mm_clmulepi64_si128(lane, by, 0x11)),
      next);
}

// The same folding by 512 bits, four lanes in one 512-bit register at a time, where the processor
// multiplies so (VPCLMULQDQ): twice as fast again. Leaves fewer than 64 bytes.
#define SPLITSHOT_WIDE_CLMUL __attribute__((target("vpclmulqdq,avx512f,pclmul,sse4.1")))

SPLITSHOT_WIDE_CLMUL void FoldWide(__m128i (&lanes)[4], const std::uint8_t*& data,
                                   std::size_t& size) {
  const __m512i by = _mm512_broadcast_i32x4(_mm_set_epi64x(0x1c6e41596, 0x154442bd4));
  __m512i x = _mm512_castsi128_si512(lanes[0]);
  x = _mm512_inserti32x4(x, lanes[1], 1);
  x = _mm512_inserti32x4(x, lanes[2], 2);
  x = _mm512_inserti32x4(x, lanes[3], 3);
  for (; size >= 64; data += 64, size -= 64) {
    // 0x96: the three inputs added (exclusive or).
    x = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, by, 0x00),
                                  _mm512_clmulepi64_epi128(x, by, 0x11), _mm512_loadu_si512(data),
                                  0x96);
  }
  lanes[0] = _mm512_castsi512_si128(x);
  lanes[1] = _mm512_extracti32x4_epi32(x, 1);
  lanes[2] = _mm512_extracti32x4_epi32(x, 2);
  lanes[3] = _mm512_extracti32x4_epi32(x, 3);
}

// The CRC's register over whole 16-byte blocks (at least 4 of them) by folding: four 128-bit
// lanes are each multiplied (carry-less) by x^(512±32) modulo the polynomial and added to the
// next 64 bytes, then folded into one lane, which is brought to 32 bits and reduced (Barrett).
// The constants are those powers of x modulo P (0x104C11DB7), bit-reflected as gzip's CRC is.
SPLITSHOT_CLMUL std::uint32_t FoldedRegister(std::uint32_t reg, const std::uint8_t* data,
                                             std::size_t size, bool wide) {
  const __m128i fold4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i fold1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i to32 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  __m128i lanes[4] = {_mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(reg))),
                      Load(data + 16), Load(data + 32), Load(data + 48)};
  data += 64;
  size -= 64;
  if (wide) FoldWide(lanes, data, size);
  __m128i x0 = lanes[0], x1 = lanes[1], x2 = lanes[2], x3 = lanes[3];
  for (; size >= 64; data += 64, size -= 64) {
    x0 = Fold(x0, fold4, Load(data));
    x1 = Fold(x1, fold4, Load(data + 16));
    x2 = Fold(x2, fold4, Load(data + 32));
    x3 = Fold(x3, fold4, Load(data + 48));
  }
  __m128i x = Fold(Fold(Fold(x0, fold1, x1), fold1, x2), fold1, x3);
  for (; size >= 16; data += 16, size -= 16) x = Fold(x, fold1, Load(data));
  // 128 bits to 64, then to 32 (with 32 bits of zeros after).
  x = _mm_xor_si128(_mm_clmulepi64_si128(x, fold1, 0x10), _mm_srli_si128(x, 8));
  x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32), to32, 0));
  // Barrett's reduction: the quotient by x^64 / P, then the remainder.
  __m128i q = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10), low32);
  x = _mm_xor_si128(x, _mm_clmulepi64_si128(q, barrett, 0x00));
  return static_cast<std::uint32_t>(_mm_extract_epi32(x, 1));
}

#endif

}  // namespace

CrcWay FastestCrcWay() {
#ifdef SPLITSHOT_FOLDED_CRC
  static const CrcWay fastest =
      !__builtin_cpu_supports("pclmul") || !__builtin_cpu_supports("sse4.1") ? CrcWay::Table
      : __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f")
          ? CrcWay::FoldedWide
          : CrcWay::Folded;
  return fastest;
#else
  return CrcWay::Table;
#endif
}

std::uint32_t Crc32By(CrcWay way, std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
#ifdef SPLITSHOT_FOLDED_CRC
  if (size >= 64 && way != CrcWay::Table) {
    const std::size_t blocks = size & ~std::size_t{15};
    // crc32's value is its register inverted, before and after.
    crc = ~FoldedRegister(~crc, data, blocks, way == CrcWay::FoldedWide);
    data += blocks;
    size -= blocks;
  }
#else
  static_cast<void>(way);
#endif
  return TableCrc(crc, data, size);
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  return Crc32By(FastestCrcWay(), crc, bytes.data(), bytes.size());
}

}  // namespace prog
