// The CRC-32 of gzip (zlib's crc32), with the processor's carry-less multiply where it has one:
// several times faster than zlib's own, and the same value for every byte string.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The CRC-32 of `size` bytes at `data` continued from `crc` (0 to begin), as crc32 gives it.
std::uint32_t GzipCrc(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

// The ways GzipCrc can take, slowest first: zlib's table; folding 128 bits at a time with the
// carry-less multiply (x86-64's PCLMULQDQ); folding 512 bits at a time (VPCLMULQDQ, AVX-512).
enum class CrcWay { Table, Folded, FoldedWide };
// The fastest this processor has, which GzipCrc takes.
CrcWay FastestCrcWay();
// The CRC by `way`, which the processor must have (FastestCrcWay or a slower one).
std::uint32_t GzipCrcBy(CrcWay way, std::uint32_t crc, const std::uint8_t* data, std::size_t size);

}  // namespace host
