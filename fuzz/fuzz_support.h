// What the fuzz targets share: reading the fuzzer's bytes as parameters and a file, a folder for
// the files they write, and the check value of the graphics library's data files made to match,
// so that a mutated body gets past the check to the parser behind it.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "platform/graph_data_file.h"

namespace fuzz {

// Takes parameters from the front of the input; what is left is the file.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}
  std::uint8_t u8() {
    if (bytes_.empty()) return 0;
    const std::uint8_t v = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return v;
  }
  std::int16_t i16() {
    const std::uint8_t low = u8();
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | u8() << 8));
  }
  std::span<const std::uint8_t> take(std::size_t n) {
    n = std::min(n, bytes_.size());
    const auto taken = bytes_.first(n);
    bytes_ = bytes_.subspan(n);
    return taken;
  }
  std::span<const std::uint8_t> rest() const { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;
};

// A folder of the process's own for the files a target writes, removed at exit.
inline const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "splitshot_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    static const std::filesystem::path made = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return made;
  }();
  return folder;
}

inline void WriteFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

// The file with its last four bytes replaced by the check value of the rest; files too short to
// hold a header and a check value are returned as they are.
inline std::vector<std::uint8_t> Resealed(std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> bytes(file.begin(), file.end());
  if (bytes.size() < 10) return bytes;
  const std::uint32_t crc = pc::Crc32(std::span(bytes).first(bytes.size() - 4));
  for (int i = 0; i < 4; ++i)
    bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return bytes;
}

// A finding that is not a crash by itself: the target's own check failed.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz
