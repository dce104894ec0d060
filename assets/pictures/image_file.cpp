/*
 * Converts a picture to and from its stored bytes and checks it against the buffer and size the
 * game expects. EncodeImage and DecodeImage are inverses, and the length rule in ImageBytes is
 * shared by all three functions.
 */
#include "assets/pictures/image_file.h"

#include <algorithm>

namespace pictures {

// Needs sides of at least 1 and exactly width x height pixels, since the copy runs for as long as
// `pixels` does. A width of 0 would be stored as 65535.
std::vector<std::uint8_t> EncodeImage(const Picture& picture) {
  const unsigned w = static_cast<unsigned>(picture.width - 1);
  const unsigned h = static_cast<unsigned>(picture.height - 1);
  std::vector<std::uint8_t> bytes(ImageBytes(picture));
  bytes[0] = static_cast<std::uint8_t>(w);
  bytes[1] = static_cast<std::uint8_t>(w >> 8);
  bytes[2] = static_cast<std::uint8_t>(h);
  bytes[3] = static_cast<std::uint8_t>(h >> 8);
  std::copy(picture.pixels.begin(), picture.pixels.end(), bytes.begin() + 4);
  return bytes;
}

std::optional<Picture> DecodeImage(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return std::nullopt;
  Picture p;
  // Adding 1 means that no header describes an empty picture: 2, 0, 1, 0 is 3 x 2, which needs 10
  // bytes in all.
  p.width = (bytes[0] | bytes[1] << 8) + 1;
  p.height = (bytes[2] | bytes[3] << 8) + 1;
  if (bytes.size() != ImageBytes(p)) return std::nullopt;
  p.pixels.assign(bytes.begin() + 4, bytes.end());
  return p;
}

std::string CheckPicture(const Picture& picture, std::string_view name, std::size_t capacity,
                         int width, int height) {
  const std::string size = std::to_string(picture.width) + " x " + std::to_string(picture.height);
  // A width of 0 skips this test. It comes before the capacity test, so a picture that fails both
  // is reported by its size.
  if (width > 0 && (picture.width != width || picture.height != height)) {
    return std::string(name) + " is " + size + " pixels; it must be " + std::to_string(width) +
           " x " + std::to_string(height);
  }
  if (ImageBytes(picture) > capacity) {
    return std::string(name) + " takes " + std::to_string(ImageBytes(picture)) + " bytes (4 + " +
           size + ") but its buffer holds " + std::to_string(capacity);
  }
  return {};
}

}  // namespace pictures
