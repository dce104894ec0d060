// Reads back an 8-bit indexed PNG: enough of the format to check the screens the program writes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tests {

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // palette indices, row by row
  std::vector<std::array<std::uint8_t, 3>> palette;
};

// Nothing when the file is not an 8-bit palette PNG it can read.
std::optional<IndexedImage> ReadIndexedPng(const std::filesystem::path& file);

}  // namespace tests
