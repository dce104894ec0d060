#include "host/rewind_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/program.h"
#include "game/states.h"
#include "game/test_run.h"
#include "platform/machine.h"

namespace host {
namespace {

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return bytes;
}

TEST(RewindRing, GivesBackTheNewestFirstAndDropsTheOldestOverItsBudget) {
  // Random bytes do not deflate: three of 1000 fit a budget of 3,100, a fourth drops the first.
  RewindRing ring(3100);
  for (std::uint8_t i = 0; i < 4; ++i) ASSERT_TRUE(ring.push(Pattern(1000, i)));
  EXPECT_EQ(ring.size(), 3u);
  EXPECT_LE(ring.bytes(), 3100u);
  for (std::uint8_t i = 3; i >= 1; --i) {
    const auto state = ring.pop();
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, Pattern(1000, i)) << "state " << static_cast<int>(i);
  }
  EXPECT_FALSE(ring.pop());
  EXPECT_EQ(ring.bytes(), 0u);
}

// Each state is kept as its difference from the next: longer and shorter ones after each other
// come back whole, to the byte, and so does one alone.
TEST(RewindRing, StatesLongerAndShorterThanTheNextComeBackWhole) {
  RewindRing ring(1u << 20);
  const std::size_t sizes[] = {1000, 1500, 800, 800, 1203, 1, 0, 977};
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    ASSERT_TRUE(ring.push(Pattern(sizes[i], static_cast<std::uint8_t>(i))));
  }
  EXPECT_EQ(ring.size(), std::size(sizes));
  for (std::size_t i = std::size(sizes); i-- > 0;) {
    const auto state = ring.pop();
    ASSERT_TRUE(state) << "state " << i;
    EXPECT_EQ(*state, Pattern(sizes[i], static_cast<std::uint8_t>(i))) << "state " << i;
  }
  EXPECT_FALSE(ring.pop());
  EXPECT_EQ(ring.bytes(), 0u);
  ASSERT_TRUE(ring.push(Pattern(10, 9)));
  EXPECT_EQ(ring.pop(), Pattern(10, 9));
}

// From a frame to the next a state changes here and there: differences of a byte, of a long run
// (counted in more than one byte), of nothing, at either end, with the length growing by zeros
// and shrinking, each state comes back whole.
TEST(RewindRing, SparseDifferencesComeBackWhole) {
  struct Change {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
  };
  const Change changes[] = {
      {"the first byte", [](auto& s) { s[0] ^= 1; }},
      {"the last byte", [](auto& s) { s.back() ^= 0x80; }},
      {"nothing", [](auto&) {}},
      {"a run of 2,000 bytes",
       [](auto& s) {
         for (std::size_t i = 7; i < 2007; ++i) s[i] += 3;
       }},
      {"bytes 1,200 words apart",
       [](auto& s) {
         s[9] ^= 4;
         s[9 + 9600] ^= 4;
       }},
      {"three zeros more", [](auto& s) { s.resize(s.size() + 3, 0); }},
      {"five bytes fewer", [](auto& s) { s.resize(s.size() - 5); }},
      {"a byte more, not zero", [](auto& s) { s.push_back(0x5A); }},
  };
  std::vector<std::vector<std::uint8_t>> states{Pattern(12003, 1)};
  for (const Change& change : changes) {
    states.push_back(states.back());
    change.apply(states.back());
  }
  RewindRing ring(1u << 20);
  for (const auto& state : states) ASSERT_TRUE(ring.push(state));
  for (std::size_t i = states.size(); i-- > 0;) {
    const auto state = ring.pop();
    ASSERT_TRUE(state) << "state " << i;
    EXPECT_EQ(*state, states[i]) << "before the change of "
                                 << (i < std::size(changes) ? changes[i].what : "none");
  }
  EXPECT_FALSE(ring.pop());
}

// A player that keeps moving and firing, so that the picture changes all the time.
struct BusyPlayer : prog::RunObserver {
  std::int64_t frame = 0;
  void frameBegin() override { ++frame; }
  void input(prog::Input which, bool& value) override {
    if (which == prog::Input::Space) value = frame % 7 == 0;
    if (which == prog::Input::Left) value = frame % 50 < 20;
    if (which == prog::Input::Right) value = frame % 50 >= 30;
  }
};

// The window keeps a state of every game frame (every second retrace) and promises a minute of
// rewind within its budget: states of play, taken as the window takes them, deflate that far.
TEST(RewindRing, AMinuteOfPlayFitsTheWindowsBudget) {
  constexpr std::size_t kBudget = 64u << 20;
  constexpr std::size_t kMinute = 60u * 35u;  // 35 game frames a second
  RewindRing ring(kBudget);
  std::size_t pushed = 0;
  std::size_t raw = 0;
  // A game of this player lasts under a minute: games one after another, as in a long session.
  for (std::uint32_t seed = 1; pushed < kMinute && seed <= 10; ++seed) {
    pc::MachineConfig config = prog::testing::InData();
    config.seed = seed;
    prog::RunStates states;
    struct Taker : pc::HostSeam {
      std::function<void(std::int64_t)> at;
      void retrace(std::int64_t index, const pc::Monitor&) override { at(index); }
    } taker;
    taker.at = [&](std::int64_t index) {
      if (index % 2 != 0 || pushed >= kMinute) return;
      std::string error;
      const auto state = states.take(error);
      ASSERT_TRUE(state) << error;
      raw += state->size();
      ASSERT_TRUE(ring.push(*state));
      ++pushed;
    };
    pc::Machine machine(config, &taker);
    pc::MachineScope scope(machine);
    BusyPlayer player;
    prog::RunProgram(&player, &states, nullptr);
  }
  ASSERT_EQ(pushed, kMinute);
  EXPECT_EQ(ring.size(), pushed) << "states were dropped: " << ring.bytes() << " bytes held";
  EXPECT_LE(ring.bytes(), kBudget);
  RecordProperty("average_state_bytes", std::to_string(raw / pushed));
  RecordProperty("average_deflated_bytes", std::to_string(ring.bytes() / pushed));
}

}  // namespace
}  // namespace host
