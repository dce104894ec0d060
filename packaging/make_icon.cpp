// Draws one of the game's pictures as an application icon:
//   make_icon PICTURE_FILE SIZE SCALE OUTPUT.png
// The picture, each of its pixels SCALE x SCALE, stands in the middle of a SIZE x SIZE square in
// the palette the game starts with; its background (colour 0) and the rest of the square are
// transparent.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/pictures/image_file.h"
#include "platform/vga.h"
#include "png/indexed_png.h"

namespace {

constexpr std::uint8_t kBackground = 0;

std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "make_icon: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Fail("usage: make_icon PICTURE_FILE SIZE SCALE OUTPUT.png");
  const auto size = Number(argv[2]);
  const auto scale = Number(argv[3]);
  if (!size || !scale) return Fail("SIZE and SCALE must be whole numbers from 1");

  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const auto picture = pictures::DecodeImage(bytes);
  if (!in || !picture) return Fail(std::string(argv[1]) + " is not a picture file");
  const int width = picture->width * *scale;
  const int height = picture->height * *scale;
  if (width > *size || height > *size) {
    return Fail(std::string(argv[1]) + " scaled " + argv[3] + " times is larger than " + argv[2] +
                " pixels");
  }

  std::vector<std::uint8_t> icon(static_cast<std::size_t>(*size) * *size, kBackground);
  const int left = (*size - width) / 2;
  const int top = (*size - height) / 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      icon[static_cast<std::size_t>(top + y) * *size + left + x] =
          picture->pixels[static_cast<std::size_t>(y / *scale) * picture->width + x / *scale];
    }
  }
  std::string error;
  if (!png::WriteIndexedPng(argv[4], *size, *size, icon, pc::WidenedPalette(pc::DefaultPalette()),
                            1, 1, &error, kBackground)) {
    return Fail(error);
  }
  return 0;
}
