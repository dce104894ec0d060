/*
 * Tests the picture text parser, the stored image layout and the check against buffer and size.
 * Each test builds its input in memory, so no picture files are needed. Faults are compared by
 * message text, so rewording a message in the code under test can fail a case here.
 */
#include "assets/pictures/picture_source.h"

#include <gtest/gtest.h>

#include "assets/pictures/image_file.h"

namespace pictures {
namespace {

TEST(ParsePictureSource, ReadsRowsThroughTheLegend) {
  // Mixes both kinds of line end, a comment after an entry, a legend split over two lines, blank
  // lines and a comment between rows, and a last row without a newline.
  const auto parsed = ParsePictureSource(
      "# two rows of three\r\n"
      "legend .=0 a=40   # red\n"
      "legend b=255\n"
      "\n"
      ".ab\r\n"
      "  \n"
      "# between rows\n"
      "ba.");
  // The streamed message is evaluated only on failure, when the variant does hold a string.
  ASSERT_TRUE(std::holds_alternative<Picture>(parsed)) << std::get<std::string>(parsed);
  const auto& p = std::get<Picture>(parsed);
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 2);
  // The second row is the first one reversed, so swapped rows or columns would show.
  EXPECT_EQ(p.pixels, (std::vector<std::uint8_t>{0, 40, 255, 255, 40, 0}));
}

// Each source has one fault, and `error` is a part of the message that must appear, not always the
// whole.
TEST(ParsePictureSource, NamesTheFault) {
  struct Case {
    std::string source;
    const char* error;
  };
  const Case cases[] = {
      {"legend .=0\n...\n.\n", "line 3: this row is 1 pixel wide, the first 3 pixels"},
      {"legend .=0\n...\n....\n", "line 3: this row is 4 pixels wide, the first 3 pixels"},
      {"legend .=0\n.x.\n", "line 2: 'x' in column 2 is not in the legend"},
      {"legend .=0\n. .\n", "line 2: ' ' in column 2 is not in the legend"},
      {"legend .=0 a=1\nlegend a=2\n.\n", "line 2: 'a' is in the legend twice"},
      {"legend a=256\na\n", "line 1: palette index 256 of 'a' is not 0 to 255"},
      {"legend a=-1\na\n", "line 1: palette index -1 of 'a' is not 0 to 255"},
      {"legend a=red\na\n", "line 1: legend entry \"a=red\" is not a character"},
      {"legend a:1\na\n", "line 1: legend entry \"a:1\" is not a character"},
      {"legend ==1\n=\n", "line 1: '=' cannot stand for a pixel"},
      {"legend .=0\n.\nlegend a=1\n", "line 3: a legend line after the first pixel row"},
      {"legend .=0\n# nothing drawn\n", "no pixel rows"},
      {"", "no pixel rows"},
      {"legend .=0\n" + std::string(257, '.') + "\n", "257 x 1 pixels"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParsePictureSource(c.source);
    // Must stop the test here, since std::get below would throw if a picture had been returned.
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.source;
    EXPECT_NE(std::get<std::string>(parsed).find(c.error), std::string::npos)
        << "got: " << std::get<std::string>(parsed) << "\nwanted: " << c.error;
  }
}

// The accepted side of the limit: 256 rows of 256, where the last case above is refused for a
// width of 257.
TEST(ParsePictureSource, TakesTheLargestSprite) {
  std::string source = "legend .=0\n";
  for (int y = 0; y < kMaxSide; ++y) source += std::string(kMaxSide, '.') + "\n";
  const auto parsed = ParsePictureSource(source);
  ASSERT_TRUE(std::holds_alternative<Picture>(parsed));
  EXPECT_EQ(std::get<Picture>(parsed).height, kMaxSide);
}

TEST(ImageFile, EncodesTheHeaderAsSizeLessOne) {
  // A side of 256 does not fit in a byte but 255 does, so this width shows that 1 is taken off
  // before the split. The different height would reveal swapped words.
  const Picture p{256, 2, std::vector<std::uint8_t>(512, 7)};
  const auto bytes = EncodeImage(p);
  ASSERT_EQ(bytes.size(), 4u + 512u);
  EXPECT_EQ(bytes[0], 255);  // 256 - 1, low byte first
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 1);
  EXPECT_EQ(bytes[3], 0);
  const auto back = DecodeImage(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 256);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->pixels, p.pixels);
}

TEST(ImageFile, RefusesAFileOfTheWrongLength) {
  const std::vector<std::uint8_t> header = {2, 0, 1, 0};  // 3 x 2
  // A 3 x 2 picture needs 6 pixels, so these are the header alone, one pixel short and one too
  // many.
  for (std::size_t pixels : {0, 5, 7}) {
    auto bytes = header;
    bytes.resize(4 + pixels);
    EXPECT_FALSE(DecodeImage(bytes)) << pixels << " pixels";
  }
  auto right = header;
  right.resize(10);
  EXPECT_TRUE(DecodeImage(right));
  // Shorter than the header itself, so it has to be refused before the fourth byte is read.
  EXPECT_FALSE(DecodeImage(std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(CheckPicture, HoldsThePictureToItsBufferAndSize) {
  const Picture p{50, 37, std::vector<std::uint8_t>(50 * 37)};  // 1,854 bytes as a file
  // The capacity is inclusive: 4 + 50 x 37 = 1854 bytes fit a buffer of 1854 and not one of 1853.
  EXPECT_EQ(CheckPicture(p, "resim5", 1854), "");
  EXPECT_EQ(CheckPicture(p, "resim5", 1853),
            "resim5 takes 1854 bytes (4 + 50 x 37) but its buffer holds 1853");
  EXPECT_EQ(CheckPicture(p, "resim5", 1900, 50, 37), "");
  // The buffer is large enough in both of these cases, so only the size can fail: first both sides
  // differ, then the height alone.
  EXPECT_EQ(CheckPicture(p, "resim2", 2800, 33, 31),
            "resim2 is 50 x 37 pixels; it must be 33 x 31");
  EXPECT_EQ(CheckPicture(p, "resim2", 2800, 50, 31),
            "resim2 is 50 x 37 pixels; it must be 50 x 31");
}

}  // namespace
}  // namespace pictures
