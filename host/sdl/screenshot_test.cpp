/*
 * Screenshots are written to a real folder, read back from disk and compared pixel by pixel with
 * the picture they came from. The fixture gives each test an empty folder and removes it
 * afterwards. Two tests cover the text and graphics modes with their block sizes, and the last one
 * the choice of a free file name.
 */
#include "host/sdl/screenshot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "platform/monitor.h"
#include "tests/png_reader.h"

namespace host {
namespace {

namespace fs = std::filesystem;

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Files left by a run that was cut short would change the number the next shot gets.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Saves the picture and reads the file back; every pixel of the shot must be the picture's
  // pixel under it, in blocks of `bx` x `by`, with the picture's colours.
  void SavesAsBlocks(const pc::MonitorPicture& picture, int bx, int by) {
    std::string error;
    const auto file = SaveScreenshot(folder_, picture, error);
    ASSERT_TRUE(file) << error;
    const auto image = tests::ReadIndexedPng(*file);
    ASSERT_TRUE(image);
    // The sizes are asserted first, because the loops below divide shot coordinates by the block
    // size to index the picture, and a larger shot would read past its end.
    ASSERT_EQ(image->width, picture.width * bx);
    ASSERT_EQ(image->height, picture.height * by);
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        ASSERT_EQ(image->pixels[static_cast<std::size_t>(y) * image->width + x],
                  picture.row(y / by)[x / bx])
            << "at " << x << ", " << y;
      }
    }
    for (int i = 0; i < 256; ++i) EXPECT_EQ(image->palette[i], picture.palette[i]) << i;
  }

  // Named after the running test, so that tests run at the same time in separate processes do not
  // empty each other's folder.
  const fs::path folder_ =
      fs::temp_directory_path() /
      ("splitshot_shot_" +
       std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
};

TEST_F(ScreenshotTest, TextScreenIsTheVgaCellInBlocksOfThreeByFour) {
  pc::TextScreen text;
  text.writeLine("Palet hatasi var... \xC4\xC4\xB1");
  pc::MonitorPicture picture;
  pc::DrawTextMode(text, true, picture);
  SavesAsBlocks(picture, 3, 4);
}

TEST_F(ScreenshotTest, GraphicsModeInBlocksOfFiveBySix) {
  const auto vga = std::make_unique<pc::Vga>();
  // Neighbouring pixels get different indices (0, 2, 4, 7, 9 and so on, wrapping at 256), so a
  // block shifted by one pixel shows up.
  for (std::size_t i = 0; i < 64000; ++i) vga->window[i] = static_cast<std::uint8_t>(i * 7 / 3);
  const pc::TextScreen text;
  const bool graphics = true;
  const pc::Monitor monitor(*vga, text, graphics);
  SavesAsBlocks(monitor.picture(), 5, 6);
}

TEST_F(ScreenshotTest, NeverWritesOverAnExistingFile) {
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // shot is taken.
  std::ofstream(folder_ / "splitshot-0001.png") << "someone's";
  pc::MonitorPicture picture;
  pc::DrawTextMode(pc::TextScreen{}, false, picture);
  std::string error;
  EXPECT_EQ(SaveScreenshot(folder_, picture, error), folder_ / "splitshot-0002.png") << error;
  std::ifstream kept(folder_ / "splitshot-0001.png");
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "someone's");
}

}  // namespace
}  // namespace host
