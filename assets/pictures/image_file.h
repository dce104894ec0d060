// The Image layout in which the game keeps every sprite, in memory and in its picture files:
// width - 1 and height - 1 as 16-bit little-endian words, then the pixels row by row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/pictures/picture_source.h"

namespace pictures {

// The sprite drawing reads only the low byte of each header word.
inline constexpr int kMaxSide = 256;

inline std::size_t ImageBytes(const Picture& p) {
  return 4 + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
}

std::vector<std::uint8_t> EncodeImage(const Picture& picture);

// A picture from an Image that is exactly 4 + width x height bytes long; nothing otherwise.
std::optional<Picture> DecodeImage(std::span<const std::uint8_t> bytes);

// Why the picture cannot be the game's `name`, loaded into a buffer of `capacity` bytes and, when
// `width` and `height` are given, drawn at exactly that size; empty when it can.
std::string CheckPicture(const Picture& picture, std::string_view name, std::size_t capacity,
                         int width = 0, int height = 0);

}  // namespace pictures
