// 8-bit indexed PNG files: screenshots of the emulated screen and sheets of the game's sprites.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace png {

// 8 bits a channel; the same types as pc::Rgb and pc::RgbPalette.
using Rgb = std::array<std::uint8_t, 3>;
using RgbPalette = std::array<Rgb, 256>;

// Writes `pixels` (width x height palette indices, row by row) as a PNG of colour type 3 with all
// 256 palette entries, each pixel repeated scaleX times across and scaleY times down. Returns
// false and, when `error` is given, says why, if the arguments do not describe an image or the
// file cannot be written. Pixels of the `transparent` index, when one is given, are see-through
// (icons); every other index is opaque.
bool WriteIndexedPng(const std::filesystem::path& file, int width, int height,
                     std::span<const std::uint8_t> pixels, const RgbPalette& rgb, int scaleX = 1,
                     int scaleY = 1, std::string* error = nullptr,
                     std::optional<std::uint8_t> transparent = std::nullopt);

// The same file's bytes, for a writer of its own.
bool EncodeIndexedPng(int width, int height, std::span<const std::uint8_t> pixels,
                      const RgbPalette& rgb, int scaleX, int scaleY, std::vector<std::uint8_t>& png,
                      std::string* error = nullptr,
                      std::optional<std::uint8_t> transparent = std::nullopt);

}  // namespace png
