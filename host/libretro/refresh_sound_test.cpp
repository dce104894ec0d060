#include "host/libretro/refresh_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/vga.h"

namespace host {
namespace {

// An hour of refreshes at the rate the core reports.
constexpr double kFps = 25'175'000.0 / 359'200.0;
const std::int64_t kHourOfRefreshes = std::llround(3600 * kFps);

TEST(RefreshSound, BatchesOfWholeSamplesAddUpOverAnHourWithoutDrift) {
  RefreshSound sound(0.1);
  std::int64_t total = 0, fewest = 1 << 20, most = 0;
  for (std::int64_t k = 0; k < kHourOfRefreshes; ++k) {
    const auto n = static_cast<std::int64_t>(sound.untilRetrace(k).size() / 2);
    total += n;
    if (k > 0) {
      fewest = std::min(fewest, n);
      most = std::max(most, n);
    }
  }
  // 48000 / 70.0863 = 684.87 samples a refresh: 684 or 685, never another count.
  EXPECT_EQ(fewest, 684);
  EXPECT_EQ(most, 685);
  // What a frontend expects from the reported rates, for the samples up to the last retrace's
  // start; the batches are within a sample of it after an hour.
  const double expected =
      48000.0 * static_cast<double>(pc::RetraceTiming::retraceStart(kHourOfRefreshes - 1)) / 1e9;
  EXPECT_LE(std::abs(static_cast<double>(total) - expected), 1.0);
  EXPECT_EQ(total, sound.position());
}

TEST(RefreshSound, ATonesSamplesComeInTheBatchOfItsRefresh) {
  RefreshSound sound(0.1);
  const pc::Nanos start = pc::RetraceTiming::retraceStart(10);
  // Silence up to retrace 10; a 1 kHz tone for two refreshes from there; both channels alike.
  EXPECT_TRUE(std::ranges::all_of(sound.untilRetrace(10), [](std::int16_t s) { return s == 0; }));
  sound.tone(start, 1000);
  sound.tone(pc::RetraceTiming::retraceStart(12), 0);
  for (std::int64_t k : {11, 12}) {
    const auto& batch = sound.untilRetrace(k);
    EXPECT_GT(*std::ranges::max_element(batch), 1000) << k;
    for (std::size_t i = 0; i < batch.size(); i += 2) ASSERT_EQ(batch[i], batch[i + 1]);
  }
  EXPECT_TRUE(sound.untilRetrace(12).empty()) << "a retrace whose start has been reached";
}

}  // namespace
}  // namespace host
