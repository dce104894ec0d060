// The CRC-32 of gzip, zip and PNG (zlib's crc32), with the processor's carry-less multiply where
// it has one: several times faster than zlib's own, and the same value for every byte string.
// The check value of a state and of the libretro core's own part, and of gzip members read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace prog {

// The CRC-32 of `bytes` continued from `crc` (0 to begin), as crc32 gives it.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// The ways Crc32 can take, slowest first: zlib's table; folding 128 bits at a time with the
// carry-less multiply (x86-64's PCLMULQDQ); folding 512 bits at a time (VPCLMULQDQ, AVX-512).
enum class CrcWay { Table, Folded, FoldedWide };
// The fastest this processor has, which Crc32 takes.
CrcWay FastestCrcWay();
// The CRC by `way`, which the processor must have (FastestCrcWay or a slower one).
std::uint32_t Crc32By(CrcWay way, std::uint32_t crc, const std::uint8_t* data, std::size_t size);

}  // namespace prog
