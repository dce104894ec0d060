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
  // Retrace `index` starts; whether the window was told, and what it takes then.
  bool shownAt(std::int64_t index) {
    monitor_.retraceStarts(index);
    seam_.retrace(index, monitor_);
    const bool told = told_ > 0;
    told_ = 0;
    return told && seam_.take(shown_);
  }
  int told_ = 0;
  Tones tones_;
  WindowSeam seam_{[this] { ++told_; }, &tones_};
  pc::TextScreen text_;
  std::unique_ptr<pc::Vga> vga_ = std::make_unique<pc::Vga>();
  bool graphics_ = false;
  pc::Monitor monitor_{*vga_, text_, graphics_};
  ShownScreen shown_;
};

TEST_F(SeamTest, OnlyAChangedPictureIsPassedOn) {
  ASSERT_TRUE(shownAt(0));  // the first picture, whatever it shows
  EXPECT_EQ(shown_.picture.mode, pc::MonitorPicture::Mode::Text);
  EXPECT_FALSE(shownAt(1));  // the same text screen, the cursor still on
  text_.writeLine("Palet hatasi var...");
  ASSERT_TRUE(shownAt(2));
  EXPECT_EQ(shown_.picture.retrace, 2);
  EXPECT_FALSE(shownAt(15));
  EXPECT_TRUE(shownAt(16));  // the cursor went off

  graphics_ = true;
  ASSERT_TRUE(shownAt(17));
  EXPECT_EQ(shown_.picture.mode, pc::MonitorPicture::Mode::Graphics);
  // Drawn between two retraces: nothing is shown until the next one starts.
  vga_->window[100] = 4;
  EXPECT_FALSE(seam_.take(shown_));
  ASSERT_TRUE(shownAt(18));
  EXPECT_EQ(shown_.picture.pixels[100], 4);
  EXPECT_FALSE(shownAt(19));  // the same picture again
  // The part of the window past the visible 64,000 bytes is never shown.
  vga_->window[64000] = 7;
  EXPECT_FALSE(shownAt(20));
  // A palette change is a change.
  vga_->palette[4] = {63, 0, 0};
  ASSERT_TRUE(shownAt(21));
  EXPECT_EQ(shown_.picture.palette[4], (pc::Rgb{255, 0, 0}));
}

TEST_F(SeamTest, SpeakerGoesToTheSound) {
  seam_.speaker(5, 440);
  seam_.speaker(80'005, 0);
  EXPECT_EQ(tones_.heard,
            (std::vector<std::pair<pc::Nanos, std::uint16_t>>{{5, 440}, {80'005, 0}}));
}

}  // namespace
}  // namespace host
