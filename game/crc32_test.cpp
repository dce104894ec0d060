#include "game/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace prog {
namespace {

std::uint32_t ZlibCrc(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}

// Every way this processor has, the table's first.
std::vector<CrcWay> Ways() {
  std::vector<CrcWay> ways;
  for (CrcWay way : {CrcWay::Table, CrcWay::Folded, CrcWay::FoldedWide}) {
    if (way <= FastestCrcWay()) ways.push_back(way);
  }
  return ways;
}

// Every way, every length from 0 to a few blocks past the folding's 64, and long ones, at every
// alignment, from a start of 0 and from a running value: the same as zlib's.
TEST(Crc32Test, GivesZlibsValueForEveryLengthAlignmentAndStart) {
  // Bytes that look random, the same in every run.
  std::vector<std::uint8_t> bytes(70000);
  std::uint32_t state = 7;
  for (std::uint8_t& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 16);
  }
  std::vector<std::size_t> sizes;
  for (std::size_t n = 0; n <= 300; ++n) sizes.push_back(n);
  for (std::size_t n : {1023u, 4096u, 65536u, 69000u}) sizes.push_back(n);
  for (std::size_t size : sizes) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      for (std::uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
        const std::uint32_t zlib = ZlibCrc(start, bytes.data() + offset, size);
        for (CrcWay way : Ways()) {
          ASSERT_EQ(Crc32By(way, start, bytes.data() + offset, size), zlib)
              << "way " << static_cast<int>(way) << ", size " << size << ", offset " << offset
              << ", from " << start;
        }
      }
    }
  }
  // Zeros and ones, which a wrong constant can still pass as random bytes rarely do.
  for (std::uint8_t fill : {std::uint8_t{0}, std::uint8_t{0xFF}}) {
    const std::vector<std::uint8_t> same(1000, fill);
    for (CrcWay way : Ways()) {
      EXPECT_EQ(Crc32By(way, 0, same.data(), same.size()), ZlibCrc(0, same.data(), same.size()));
    }
  }
}

// A text's CRC taken in pieces of any sizes is the CRC of the whole.
TEST(Crc32Test, PiecesContinueOneAnother) {
  std::vector<std::uint8_t> bytes(10000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  const std::uint32_t whole = ZlibCrc(0, bytes.data(), bytes.size());
  for (std::size_t piece : {1u, 15u, 64u, 100u, 4095u}) {
    std::uint32_t crc = 0;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      crc = Crc32({bytes.data() + at, std::min(piece, bytes.size() - at)}, crc);
    }
    EXPECT_EQ(crc, whole) << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace prog
