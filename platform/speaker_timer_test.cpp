#include "platform/speaker_timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

struct Change {
  std::int64_t tick;
  std::uint16_t hz;
};

// The output's level changes up to `end`, given the tone changes: the tick of each, negative for
// a fall.
std::vector<std::int64_t> Edges(const std::vector<Change>& changes, std::int64_t end) {
  SpeakerTimer timer;
  std::vector<std::int64_t> edges;
  auto runTo = [&](std::int64_t tick) {
    for (auto e = timer.nextEdge(); e && *e < tick; e = timer.nextEdge()) {
      edges.push_back(timer.takeEdge() ? *e : -*e);
    }
  };
  for (const Change& c : changes) {
    runTo(c.tick);
    if (const int step = timer.tone(c.tick, c.hz)) edges.push_back(step > 0 ? c.tick : -c.tick);
  }
  runTo(end);
  return edges;
}

TEST(SpeakerTimer, TheSquareWaveChangesAtExactTicks) {
  struct Case {
    const char* name;
    std::vector<Change> changes;
    std::int64_t end;
    std::vector<std::int64_t> edges;
  };
  const Case cases[] = {
      // 1000 Hz: count 1193, odd, so the high half is 597 ticks and the low half 596.
      {"odd count", {{10, 1000}}, 2400, {10, -607, 1203, -1800, 2396}},
      // 2000 Hz: count 596, halves of 298.
      {"even count", {{0, 2000}}, 1200, {0, -298, 596, -894, 1192}},
      // A new count written while sounding is loaded when the half under way ends.
      {"new count", {{0, 1000}, {100, 2000}}, 1500, {0, -597, 895, -1193, 1491}},
      // The same count again changes nothing.
      {"same count", {{0, 2000}, {100, 2000}}, 600, {0, -298, 596}},
      // The gate off falls at once from high, not at all from low; on again starts high.
      {"off while high", {{0, 2000}, {100, 0}, {1000, 2000}}, 1300, {0, -100, 1000, -1298}},
      {"off while low", {{0, 2000}, {400, 0}, {1000, 2000}}, 1300, {0, -298, 1000, -1298}},
      // 0 Hz and the lowest frequencies take the largest count.
      {"lowest", {{0, 18}}, 70000, {0, -32768, 65536}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Edges(c.changes, c.end), c.edges);
  }
}

TEST(SpeakerTimer, MachineTimeToTicksIsExactOverHours) {
  EXPECT_EQ(SpeakerTimer::TickAt(-5), 0);
  EXPECT_EQ(SpeakerTimer::TickAt(999), 1);  // 1.19 ticks
  EXPECT_EQ(SpeakerTimer::TickAt(1'000'000'000), SpeakerTimer::kHz);
  // Ten hours, and one nanosecond short of the tick after them.
  constexpr Nanos kTenHours = 36'000'000'000'000;
  EXPECT_EQ(SpeakerTimer::TickAt(kTenHours), 36'000 * SpeakerTimer::kHz);
  EXPECT_EQ(SpeakerTimer::TickAt(kTenHours + 838), 36'000 * SpeakerTimer::kHz);
  EXPECT_EQ(SpeakerTimer::TickAt(kTenHours + 839), 36'000 * SpeakerTimer::kHz + 1);
  EXPECT_EQ(SpeakerTimer::CountFor(0), 65536);
  EXPECT_EQ(SpeakerTimer::CountFor(19), 62799);
  EXPECT_EQ(SpeakerTimer::CountFor(65535), 18);
}

}  // namespace
}  // namespace pc
