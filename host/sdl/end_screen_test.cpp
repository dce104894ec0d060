#include "host/sdl/end_screen.h"

#include <gtest/gtest.h>

namespace host {
namespace {

using std::chrono::microseconds;

// The cursor of the held end screen blinks as the monitor's does: 16 retraces of the VGA's
// 70.0863 Hz shown, 16 hidden, 228.29 ms each.
TEST(EndScreenBlink, TheCursorIsShownAndHiddenForSixteenRetracesEach) {
  const EndScreenBlink::Clock::time_point start{std::chrono::hours(1)};
  const EndScreenBlink blink(start);
  const double phaseUs = 16 / 70.0863 * 1e6;
  struct Case {
    double us;
    bool shown;
  };
  const Case cases[] = {{0, true},
                        {phaseUs - 5, true},
                        {phaseUs + 5, false},
                        {2 * phaseUs - 5, false},
                        {2 * phaseUs + 5, true},
                        {7 * phaseUs + 5, false},
                        {60e6, (static_cast<long>(60e6 / phaseUs) % 2) == 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.us);
    const auto at = start + microseconds(static_cast<long>(c.us));
    EXPECT_EQ(blink.cursorShownAt(at), c.shown);
    const double next = static_cast<double>(
        std::chrono::duration_cast<microseconds>(blink.nextChangeAfter(at) - start).count());
    // 70.0863 Hz is good to six figures.
    const double expected = (static_cast<long>(c.us / phaseUs) + 1) * phaseUs;
    EXPECT_NEAR(next, expected, 2 + expected * 1e-6);
  }
  EXPECT_TRUE(blink.cursorShownAt(start - microseconds(100))) << "before the start: as left";
}

}  // namespace
}  // namespace host
