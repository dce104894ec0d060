#include "host/sdl/window_seam.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace host {
namespace {

struct Tones : SpeakerSink {
  void tone(pc::Nanos time, std::uint16_t hz) override { heard.push_back({time, hz}); }
  std::vector<std::pair<pc::Nanos, std::uint16_t>> heard;
};

class SeamTest : public ::testing::Test {
 protected:
  SeamTest() { seam_.setTextScreen(&text_); }
  // Whether the window was told, and what it takes then.
  bool changed() {
    const bool told = told_ > 0;
    told_ = 0;
    return told && seam_.take(shown_);
  }
  int told_ = 0;
  Tones tones_;
  WindowSeam seam_{[this] { ++told_; }, &tones_};
  pc::TextScreen text_;
  std::unique_ptr<pc::Vga> vga_ = std::make_unique<pc::Vga>();
  ShownScreen shown_;
};

TEST_F(SeamTest, TextScreenUntilGraphicsAndAfter) {
  text_.writeLine("Palet hatasi var...");
  seam_.consoleLine("Palet hatasi var...");
  ASSERT_TRUE(changed());
  EXPECT_FALSE(shown_.graphics);
  EXPECT_EQ(shown_.text[0], 'P');
  seam_.retrace(0, *vga_);  // nothing new on the text screen
  EXPECT_FALSE(changed());

  seam_.graphicsMode(true);
  vga_->window[5] = 9;
  seam_.retrace(1, *vga_);
  ASSERT_TRUE(changed());
  EXPECT_TRUE(shown_.graphics);
  EXPECT_EQ(shown_.pixels[5], 9);
  EXPECT_EQ(shown_.retrace, 1);

  text_.writeLine("Runtime error 200 at 0000:0000.");
  seam_.graphicsMode(false);
  ASSERT_TRUE(changed());
  EXPECT_FALSE(shown_.graphics);
  EXPECT_EQ(shown_.text[80], 'R');
}

TEST_F(SeamTest, PictureIsTakenAtRetracesOnlyAndWhenItChanged) {
  seam_.graphicsMode(true);
  seam_.retrace(0, *vga_);
  ASSERT_TRUE(changed());
  // Drawn between two retraces: nothing is shown until the next one starts.
  vga_->window[100] = 4;
  EXPECT_FALSE(changed());
  seam_.retrace(1, *vga_);
  ASSERT_TRUE(changed());
  EXPECT_EQ(shown_.pixels[100], 4);
  seam_.retrace(2, *vga_);  // the same picture again
  EXPECT_FALSE(changed());
  // The part of the window past the visible 64,000 bytes is never shown.
  vga_->window[64000] = 7;
  seam_.retrace(3, *vga_);
  EXPECT_FALSE(changed());
  // A palette change is a change.
  vga_->palette[4] = {63, 0, 0};
  seam_.retrace(4, *vga_);
  ASSERT_TRUE(changed());
  EXPECT_EQ(shown_.palette[4], (pc::DacColor{63, 0, 0}));
  EXPECT_EQ(shown_.retrace, 4);
}

TEST_F(SeamTest, SpeakerGoesToTheSound) {
  seam_.speaker(5, 440);
  seam_.speaker(80'005, 0);
  EXPECT_EQ(tones_.heard,
            (std::vector<std::pair<pc::Nanos, std::uint16_t>>{{5, 440}, {80'005, 0}}));
}

}  // namespace
}  // namespace host
