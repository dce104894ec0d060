/*
 * Checks the PNG writer by reading its files back with a small decoder kept here. Good pictures go
 * to the temporary folder; Decode splits each file into chunks, checks their CRCs and inflates the
 * image data, and the tests compare sizes, palette, transparency and pixels with what went in.
 * Refused input must give a message and leave no file behind.
 */
#include "png/indexed_png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace png {
namespace {

// CRC-32 of the PNG standard, bit by bit, so that the writer's table-driven one is checked
// against an independent reckoning.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in just for a 1 bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

struct Decoded {
  std::vector<std::string> chunkOrder;
  std::map<std::string, std::vector<std::uint8_t>> chunks;  // IDATs joined
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> scanlines;  // inflated IDAT
};

// Reads the file back chunk by chunk; fails the test on a bad signature or CRC.
Decoded Decode(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  Decoded d;
  const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_GE(b.size(), 8u);
  if (b.size() < 8) return d;
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 8), signature);
  std::size_t at = 8;
  // A chunk without data still takes 12 bytes: length, type and CRC, 4 each.
  while (at + 12 <= b.size()) {
    const std::uint32_t length = U32(b, at);
    EXPECT_LE(at + 12 + length, b.size());
    // An EXPECT lets the function go on, so a length that runs past the end must also stop the
    // reading here, before the data is touched.
    if (at + 12 + length > b.size()) return d;
    const std::string type(b.begin() + at + 4, b.begin() + at + 8);
    EXPECT_EQ(U32(b, at + 8 + length), Crc32(b.data() + at + 4, length + 4)) << type;
    d.chunkOrder.push_back(type);
    auto& data = d.chunks[type];
    data.insert(data.end(), b.begin() + at + 8, b.begin() + at + 8 + length);
    at += 12 + length;
  }
  EXPECT_EQ(at, b.size()) << "bytes after the last chunk";
  // A missing chunk becomes an empty entry here; width and height then stay 0 and no lines are
  // inflated.
  const auto& ihdr = d.chunks["IHDR"];
  if (ihdr.size() == 13) {
    d.width = U32(ihdr, 0);
    d.height = U32(ihdr, 4);
    // One filter byte and one byte per pixel in each line; uncompress overwrites size with what it
    // really produced, so a shorter stream shows in the comparison below.
    uLongf size = (d.width + 1) * d.height;
    d.scanlines.resize(size);
    const auto& idat = d.chunks["IDAT"];
    EXPECT_EQ(uncompress(d.scanlines.data(), &size, idat.data(), idat.size()), Z_OK);
    EXPECT_EQ(size, d.scanlines.size());
  }
  return d;
}

// The three channels run differently, so swapped channels or shifted entries show: entry 100 is
// {100, 155, 188}, as 700 wraps to 188.
RgbPalette Ramp() {
  RgbPalette rgb{};
  for (int i = 0; i < 256; ++i) {
    rgb[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
              static_cast<std::uint8_t>(i * 7)};
  }
  return rgb;
}

std::filesystem::path TempFile(const std::string& name) {
  return std::filesystem::path(::testing::TempDir()) / ("indexed_png_" + name + ".png");
}

struct Case {
  int width, height, scaleX, scaleY;
};

TEST(WriteIndexedPng, DecodesToThePixelsScaled) {
  const Case cases[] = {{1, 1, 1, 1}, {3, 2, 1, 1}, {3, 2, 4, 2}, {5, 1, 1, 3}, {320, 200, 2, 2}};
  const RgbPalette rgb = Ramp();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " scaled " +
                 std::to_string(c.scaleX) + "x" + std::to_string(c.scaleY));
    std::vector<std::uint8_t> pixels(c.width * c.height);
    for (int i = 0; i < static_cast<int>(pixels.size()); ++i) {
      // Steps of 37 modulo 256 give 255, 218, 181 and so on; 37 is odd, so all 256 indices come up
      // before one repeats, which the 320 x 200 case reaches.
      pixels[i] = static_cast<std::uint8_t>(255 - i * 37);
    }
    const auto file = TempFile("scaled");
    std::string error;
    ASSERT_TRUE(WriteIndexedPng(file, c.width, c.height, pixels, rgb, c.scaleX, c.scaleY, &error))
        << error;
    Decoded d = Decode(file);
    EXPECT_EQ(d.chunkOrder, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    const std::vector<std::uint8_t> ihdrTail = {8, 3, 0, 0, 0};
    ASSERT_EQ(d.chunks["IHDR"].size(), 13u);
    EXPECT_EQ(std::vector<std::uint8_t>(d.chunks["IHDR"].begin() + 8, d.chunks["IHDR"].end()),
              ihdrTail);
    EXPECT_EQ(d.width, static_cast<std::uint32_t>(c.width * c.scaleX));
    EXPECT_EQ(d.height, static_cast<std::uint32_t>(c.height * c.scaleY));
    EXPECT_TRUE(d.chunks["IEND"].empty());

    const auto& plte = d.chunks["PLTE"];
    ASSERT_EQ(plte.size(), 768u);
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ((Rgb{plte[3 * i], plte[3 * i + 1], plte[3 * i + 2]}), rgb[i]) << "entry " << i;
    }

    const std::size_t stride = d.width + 1;
    for (std::uint32_t y = 0; y < d.height; ++y) {
      ASSERT_EQ(d.scanlines[y * stride], 0) << "filter of line " << y;
      for (std::uint32_t x = 0; x < d.width; ++x) {
        ASSERT_EQ(d.scanlines[y * stride + 1 + x], pixels[y / c.scaleY * c.width + x / c.scaleX])
            << "at " << x << "," << y;
      }
    }
  }
}

TEST(WriteIndexedPng, MakesOnlyTheTransparentIndexSeeThrough) {
  const std::vector<std::uint8_t> pixels = {0, 3, 255};
  for (const int transparent : {0, 3, 255}) {
    SCOPED_TRACE("transparent " + std::to_string(transparent));
    const auto file = TempFile("transparent");
    ASSERT_TRUE(WriteIndexedPng(file, 3, 1, pixels, Ramp(), 1, 1, nullptr,
                                static_cast<std::uint8_t>(transparent)));
    Decoded d = Decode(file);
    EXPECT_EQ(d.chunkOrder, (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
    std::vector<std::uint8_t> alpha(transparent + 1, 255);
    alpha.back() = 0;
    EXPECT_EQ(d.chunks["tRNS"], alpha);
  }
}

TEST(WriteIndexedPng, RefusesWhatIsNotAnImage) {
  const std::vector<std::uint8_t> six(6, 1);
  struct Bad {
    const char* what;
    int width, height, scaleX, scaleY;
    std::size_t pixels;
  };
  // Each row breaks one rule; the last has the right count of pixels but asks for 196,608 x
  // 131,072, far over the size limit.
  const Bad cases[] = {
      {"too few pixels", 3, 2, 1, 1, 5},
      {"too many pixels", 2, 2, 1, 1, 6},
      {"no width", 0, 2, 1, 1, 0},
      {"negative height", 3, -2, 1, 1, 6},
      {"no horizontal scale", 3, 2, 0, 1, 6},
      {"negative vertical scale", 3, 2, 1, -1, 6},
      {"too large", 3, 2, 1 << 16, 1 << 16, 6},
  };
  for (const Bad& c : cases) {
    const auto file = TempFile("bad");
    // A file left by an earlier run would make the check for no file below fail.
    std::filesystem::remove(file);
    std::string error;
    EXPECT_FALSE(WriteIndexedPng(file, c.width, c.height, std::span(six).first(c.pixels), Ramp(),
                                 c.scaleX, c.scaleY, &error))
        << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
  }
}

TEST(WriteIndexedPng, ReportsAFileThatCannotBeWritten) {
  const std::vector<std::uint8_t> pixel(1, 0);
  std::string error;
  // The test does not make the folder, so the open fails; the message must name the file.
  EXPECT_FALSE(
      WriteIndexedPng(TempFile("missing_dir") / "x.png", 1, 1, pixel, Ramp(), 1, 1, &error));
  EXPECT_NE(error.find("x.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace png
