// The frame that both data files of the graphics library share (the driver, SVGA256.BGI, and the
// stroked font, SANS.CHR), all numbers little endian:
//
//   4 bytes   magic, telling which kind of file it is
//   u16       format version
//   ...       the body, as the kind of file defines it
//   u32       CRC-32 (reflected polynomial EDB88320h, as zip and PNG) of every byte before it
//
// A file that is cut short, has a different magic or version, or was changed anywhere fails the
// check as a whole, before its body is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

constexpr std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  constexpr auto kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Reads a body; once a read would pass the end every later read gives 0 and ok() is false.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t u8() { return take(1) ? bytes_[pos_ - 1] : 0; }
  std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
  std::uint16_t u16() {
    if (!take(2)) return 0;
    return static_cast<std::uint16_t>(bytes_[pos_ - 2] | bytes_[pos_ - 1] << 8);
  }
  std::string_view text(std::size_t length) {
    if (!take(length)) return {};
    return {reinterpret_cast<const char*>(bytes_.data() + pos_ - length), length};
  }
  bool ok() const { return ok_; }
  bool atEnd() const { return ok_ && pos_ == bytes_.size(); }

 private:
  bool take(std::size_t n) {
    if (!ok_ || bytes_.size() - pos_ < n) {
      ok_ = false;
      return false;
    }
    pos_ += n;
    return true;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

class ByteWriter {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void text(std::string_view s) {
    for (const char c : s) u8(static_cast<std::uint8_t>(c));
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

using DataFileMagic = std::array<char, 4>;

// The whole file: magic, version, body, check value.
inline std::vector<std::uint8_t> SealDataFile(const DataFileMagic& magic, std::uint16_t version,
                                              std::span<const std::uint8_t> body) {
  ByteWriter out;
  out.text({magic.data(), magic.size()});
  out.u16(version);
  out.bytes().insert(out.bytes().end(), body.begin(), body.end());
  out.u32(Crc32(out.bytes()));
  return std::move(out.bytes());
}

// The body of a file that passes the check; nullopt otherwise.
inline std::optional<std::span<const std::uint8_t>> OpenDataFile(std::span<const std::uint8_t> file,
                                                                 const DataFileMagic& magic,
                                                                 std::uint16_t version) {
  constexpr std::size_t kHeader = 6, kTrailer = 4;
  if (file.size() < kHeader + kTrailer) return std::nullopt;
  ByteReader head(file.first(kHeader));
  if (head.text(4) != std::string_view(magic.data(), magic.size()) || head.u16() != version) {
    return std::nullopt;
  }
  auto checked = file.first(file.size() - kTrailer);
  ByteReader tail(file.last(kTrailer));
  std::uint32_t stored = tail.u16();
  stored |= static_cast<std::uint32_t>(tail.u16()) << 16;
  if (stored != Crc32(checked)) return std::nullopt;
  return checked.subspan(kHeader);
}

}  // namespace pc
