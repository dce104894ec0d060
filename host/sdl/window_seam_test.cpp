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
  void retrace(std::int64_t index) {
    monitor_.retraceStarts(index);
    seam_.retrace(index, monitor_);
  }
  // Retrace `index` starts; whether the window takes a new picture then.
  bool shownAt(std::int64_t index) {
    retrace(index);
    return seam_.take(shown_, WindowSeam::Clock::time_point::max());
  }
  int woken_ = 0;
  Tones tones_;
  WindowSeam seam_{[this] { ++woken_; }};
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
  EXPECT_FALSE(seam_.take(shown_, WindowSeam::Clock::time_point::max()));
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

// The fixture's seam asks for no lead: the window looks at the new picture's retrace itself.
TEST_F(SeamTest, NextLookIsWhenTheNewPictureIsToBeShown) {
  const pc::Timeline timeline(pc::Pacing::Real);
  seam_.started(timeline);
  EXPECT_FALSE(seam_.nextLook(shown_, std::nullopt));  // nothing drawn yet
  retrace(7);
  EXPECT_EQ(seam_.nextLook(shown_, std::nullopt),
            timeline.wallAt(pc::RetraceTiming::retraceStart(7)));
  ASSERT_TRUE(seam_.take(shown_, WindowSeam::Clock::time_point::max()));
  EXPECT_FALSE(seam_.nextLook(shown_, std::nullopt));
  // The program's end screen has no retrace of its own: at once.
  seam_.programEnded(text_);
  EXPECT_EQ(seam_.nextLook(shown_, std::nullopt), WindowSeam::Clock::time_point{});
}

TEST_F(SeamTest, PictureMadeReadyAheadIsTakenFromItsRetracesMoment) {
  const pc::Timeline timeline(pc::Pacing::Real);
  seam_.started(timeline);
  graphics_ = true;
  ASSERT_TRUE(shownAt(4));
  const auto due = timeline.wallAt(pc::RetraceTiming::retraceStart(5));
  vga_->window[0] = 3;  // drawn, and the machine goes idle until retrace 5
  monitor_.retraceStarts(5);
  seam_.retraceAhead(5, monitor_);
  EXPECT_FALSE(seam_.take(shown_, due - std::chrono::microseconds(1)));
  EXPECT_EQ(seam_.nextLook(shown_, std::nullopt), due);
  ASSERT_TRUE(seam_.take(shown_, due));
  EXPECT_EQ(shown_.picture.pixels[0], 3);
  EXPECT_EQ(shown_.due, due);
  EXPECT_FALSE(shownAt(5));  // as it was made ready: nothing new
  // An event woke the machine and it drew before the retrace: the retrace's own picture counts.
  vga_->window[0] = 4;
  monitor_.retraceStarts(7);
  seam_.retraceAhead(7, monitor_);
  vga_->window[0] = 5;
  ASSERT_TRUE(shownAt(7));
  EXPECT_EQ(shown_.picture.pixels[0], 5);
}

// The window waits for its own events and for this wake: each new picture wakes it once, and
// nothing else does.
TEST_F(SeamTest, WakesTheWindowForEachNewPictureOnly) {
  retrace(0);  // the first picture
  EXPECT_EQ(woken_, 1);
  retrace(1);
  EXPECT_EQ(woken_, 1);
  text_.writeLine("Palet hatasi var...");
  retrace(2);
  EXPECT_EQ(woken_, 2);
  graphics_ = true;
  monitor_.retraceStarts(4);
  seam_.retraceAhead(4, monitor_);
  EXPECT_EQ(woken_, 3);
  retrace(4);  // as it was made ready ahead
  EXPECT_EQ(woken_, 3);
  // Rewinding: what the machine runs on to is neither shown nor woken for, a state put back is.
  seam_.holdPictures(true);
  vga_->window[0] = 9;
  monitor_.retraceStarts(6);
  seam_.retraceAhead(6, monitor_);
  retrace(6);
  EXPECT_EQ(woken_, 3);
  seam_.restored(0, pc::SpeakerTimer{});
  retrace(8);
  EXPECT_EQ(woken_, 4);
  ASSERT_TRUE(seam_.take(shown_, WindowSeam::Clock::time_point::max()));
  EXPECT_EQ(shown_.picture.pixels[0], 9);
}

// The window says when it looks again by itself; a picture it would see in time then wakes
// nothing, one it would see too late does.
TEST_F(SeamTest, WakesTheWindowOnlyForAPictureItWouldSeeTooLate) {
  constexpr auto kLead = std::chrono::milliseconds(11);
  int woken = 0;
  WindowSeam seam([&] { ++woken; }, kLead);
  const pc::Timeline timeline(pc::Pacing::Real);
  seam.started(timeline);
  const auto due = [&](std::int64_t r) {
    return timeline.wallAt(pc::RetraceTiming::retraceStart(r));
  };
  const auto drawnFor = [&](std::int64_t r, std::uint8_t pixel) {
    vga_->window[0] = pixel;
    monitor_.retraceStarts(r);
    seam.retraceAhead(r, monitor_);
  };
  graphics_ = true;
  drawnFor(2, 1);  // nobody said when they would look
  EXPECT_EQ(woken, 1);
  // The picture ready is looked for `lead` before its retrace.
  EXPECT_EQ(seam.nextLook(shown_, due(4)), due(2) - kLead);
  ASSERT_TRUE(seam.take(shown_, WindowSeam::Clock::time_point::max()));
  EXPECT_EQ(seam.nextLook(shown_, due(4)), due(4) - kLead);
  drawnFor(4, 2);  // the one expected: seen in time
  EXPECT_EQ(woken, 1);
  drawnFor(5, 3);  // while it waits for that one: still in time
  EXPECT_EQ(woken, 1);
  ASSERT_TRUE(seam.take(shown_, WindowSeam::Clock::time_point::max()));
  EXPECT_EQ(seam.nextLook(shown_, due(8)), due(8) - kLead);
  drawnFor(7, 4);  // sooner than expected
  EXPECT_EQ(woken, 2);
  ASSERT_TRUE(seam.take(shown_, WindowSeam::Clock::time_point::max()));
  EXPECT_FALSE(seam.nextLook(shown_, std::nullopt));  // looks for nothing: woken for anything
  drawnFor(20, 5);
  EXPECT_EQ(woken, 3);
  drawnFor(20, 5);  // the same picture again
  EXPECT_EQ(woken, 3);
}

TEST_F(SeamTest, TheEndWakesTheWindow) {
  EXPECT_FALSE(seam_.hasEnded());
  seam_.ended();
  EXPECT_TRUE(seam_.hasEnded());
  EXPECT_EQ(woken_, 1);
}

TEST_F(SeamTest, SpeakerGoesToTheSoundOnceThereIsOne) {
  seam_.speaker(1, 100);  // no sound output yet: not heard
  seam_.setSpeaker(&tones_);
  seam_.speaker(5, 440);
  seam_.speaker(80'005, 0);
  EXPECT_EQ(tones_.heard,
            (std::vector<std::pair<pc::Nanos, std::uint16_t>>{{5, 440}, {80'005, 0}}));
}

}  // namespace
}  // namespace host
