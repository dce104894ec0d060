// Draws every picture of the game side by side, enlarged, in the palette the game starts with:
//   contact_sheet_tool DATA_DIR OUTPUT.png
// Each sprite keeps its black background, so the sheet shows the whole rectangle the game draws
// and erases; the digit under it is the N of its file "resimN".
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/pictures/image_file.h"
#include "platform/vga.h"
#include "png/indexed_png.h"

namespace {

constexpr int kScale = 4;
constexpr int kMargin = 6;  // sheet pixels, before scaling
constexpr int kGap = 8;
constexpr std::uint8_t kSheetColour = 19;  // a dark grey of the default palette
constexpr std::uint8_t kLabelColour = 7;

// Digits 2 to 8, three pixels wide and five high, a row to a string.
constexpr std::array<std::array<const char*, 5>, 7> kDigits = {{
    {"###", "..#", "###", "#..", "###"},
    {"###", "..#", "###", "..#", "###"},
    {"#.#", "#.#", "###", "..#", "..#"},
    {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"},
    {"###", "..#", "..#", "..#", "..#"},
    {"###", "#.#", "###", "#.#", "###"},
}};
constexpr int kLabelHeight = 5;
constexpr int kLabelGap = 3;

struct Sheet {
  int width, height;
  std::vector<std::uint8_t> pixels;
  void Put(int x, int y, std::uint8_t colour) { pixels[y * width + x] = colour; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: contact_sheet_tool DATA_DIR OUTPUT.png\n");
    return 1;
  }
  const std::filesystem::path dataDir = argv[1];
  std::vector<pictures::Picture> pictures;
  for (int n = 2; n <= 8; ++n) {
    const auto file = dataDir / ("resim" + std::to_string(n));
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto picture = pictures::DecodeImage(bytes);
    if (!in || !picture) {
      std::fprintf(stderr, "contact_sheet_tool: %s is not a picture file\n", file.c_str());
      return 1;
    }
    pictures.push_back(std::move(*picture));
  }

  int width = kMargin, tallest = 0;
  for (const auto& p : pictures) {
    width += p.width + kGap;
    tallest = std::max(tallest, p.height);
  }
  width += kMargin - kGap;
  Sheet sheet{width, kMargin + tallest + kLabelGap + kLabelHeight + kMargin, {}};
  sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height, kSheetColour);

  // Sprites stand on one line, as the player and the balls stand on the floor.
  const int baseline = kMargin + tallest;
  int left = kMargin;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const auto& p = pictures[i];
    const int top = baseline - p.height;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) sheet.Put(left + x, top + y, p.pixels[y * p.width + x]);
    }
    const int labelLeft = left + (p.width - 3) / 2;
    for (int y = 0; y < kLabelHeight; ++y) {
      for (int x = 0; x < 3; ++x) {
        if (kDigits[i][y][x] == '#')
          sheet.Put(labelLeft + x, baseline + kLabelGap + y, kLabelColour);
      }
    }
    left += p.width + kGap;
  }

  std::string error;
  if (!png::WriteIndexedPng(argv[2], sheet.width, sheet.height, sheet.pixels,
                            pc::WidenedPalette(pc::DefaultPalette()), kScale, kScale, &error)) {
    std::fprintf(stderr, "contact_sheet_tool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
