// Records the end-to-end tests' replays afresh: each is a game played headless by a scripted
// player or by input lines written out here, recorded with every frame's inputs, sounds and
// state. Usage: make_replays DATA_DIR OUT_DIR [NAME...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/state.h"
#include "tests/support/auto_player.h"
#include "host/session.h"

namespace {

using host::InputSource;
using prog::Input;

// Inputs given per frame, as a hand-written replay script would hold them.
class Script final : public InputSource {
 public:
  struct Press {
    std::int64_t from, to;  // frames, both included
    Input input;
  };
  struct Typed {
    std::int64_t frame;
    std::uint8_t character;
  };
  Script(std::vector<Press> presses, std::vector<Typed> typed)
      : presses_(std::move(presses)), typed_(std::move(typed)) {}

  void key(std::int64_t frame, std::uint8_t& character) override {
    for (const Typed& t : typed_) {
      if (t.frame == frame) character = t.character;
    }
  }
  void input(std::int64_t frame, Input which, bool& value) override {
    for (const Press& p : presses_) {
      if (p.input == which && frame >= p.from && frame <= p.to) value = true;
    }
  }

 private:
  std::vector<Press> presses_;
  std::vector<Typed> typed_;
};

// Walks under the falling balls: the quickest way to lose every life.
class Chaser final : public InputSource {
 public:
  void input(std::int64_t, Input which, bool& value) override {
    if (which != Input::Left && which != Input::Right) return;
    double target = prog::playerX;
    for (int slot = 1; slot <= prog::kBallSlots; ++slot) {
      const prog::Ball& b = prog::balls[slot];
      if (!b.active) continue;
      target = static_cast<double>(static_cast<long double>(b.x)) + b.width / 2.0 - 30;
      break;
    }
    value = which == Input::Left ? target < prog::playerX - 2 : target > prog::playerX + 2;
  }
};

// Takes the shield, then stands still until a ball breaks it, then presses Esc.
class ShieldTaker final : public InputSource {
 public:
  void key(std::int64_t frame, std::uint8_t& character) override {
    if (!hadShield_) player_.key(frame, character);
  }
  void input(std::int64_t frame, Input which, bool& value) override {
    if (prog::shieldActive) hadShield_ = true;
    if (!hadShield_) {
      player_.input(frame, which, value);
    } else if (which == Input::Escape) {
      value = !prog::shieldActive;
    }
  }

 private:
  host::AutoPlayer player_{{/*shootBalls=*/false, /*takeBonus=*/true}};
  bool hadShield_ = false;
};

struct Recording {
  std::string name;
  std::string time;  // start time of day
  std::uint32_t seed;
  std::function<std::unique_ptr<InputSource>()> player;
};

std::vector<Recording> Recordings() {
  using P = Script::Press;
  using T = Script::Typed;
  return {
      {"level_cleared", "12:00:00.00", 20,
       [] {
         return std::make_unique<host::AutoPlayer>(host::AutoPlayer::Goals{true, true});
       }},
      {"game_over", "12:00:00.00", 7, [] { return std::make_unique<Chaser>(); }},
      {"shield", "12:00:00.00", 23, [] { return std::make_unique<ShieldTaker>(); }},
      // "+" in frame 10, "-" in frames 20 and 21, with the player walking right throughout.
      {"speed_keys", "12:00:00.00", 11,
       [] {
         return std::make_unique<Script>(
             std::vector<P>{{5, 40, Input::Right}, {40, 40, Input::Escape}},
             std::vector<T>{{10, '+'}, {20, '-'}, {21, '-'}});
       }},
      // "-" in frame 10 from the calibrated 0.1, with the left arrow held.
      {"slow_key", "12:00:00.00", 17,
       [] {
         return std::make_unique<Script>(
             std::vector<P>{{10, 10, Input::Left}, {30, 30, Input::Escape}},
             std::vector<T>{{10, '-'}});
       }},
      // Right Shift held in frames 30 to 34, then left walks at the slow step.
      {"right_shift", "12:00:00.00", 12,
       [] {
         return std::make_unique<Script>(
             std::vector<P>{
                 {30, 34, Input::RightShift}, {36, 45, Input::Left}, {60, 60, Input::Escape}},
             std::vector<T>{});
       }},
      // The left button fires in frame 20; Space and the button together in frame 60.
      {"mouse", "12:00:00.00", 13,
       [] {
         return std::make_unique<Script>(std::vector<P>{{20, 20, Input::Mouse},
                                                        {60, 60, Input::Space},
                                                        {60, 60, Input::Mouse},
                                                        {80, 80, Input::Escape}},
                                         std::vector<T>{});
       }},
      {"escape", "12:00:00.00", 14,
       [] {
         return std::make_unique<Script>(std::vector<P>{{25, 25, Input::Escape}}, std::vector<T>{});
       }},
      // Started 6 s before midnight: the 2 s wait and the calibration take 3 of them, so the
      // frames cross midnight after about 100 frames.
      {"midnight", "23:59:54.00", 15,
       [] {
         return std::make_unique<Script>(std::vector<P>{{220, 220, Input::Escape}},
                                         std::vector<T>{});
       }},
      // "+" in every frame: stepSize grows by 1.2 a frame until the arithmetic overflows.
      {"runtime_error", "12:00:00.00", 16,
       [] {
         std::vector<T> typed;
         for (int f = 1; f <= 400; ++f) typed.push_back({f, '+'});
         return std::make_unique<Script>(std::vector<P>{}, typed);
       }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DATA_DIR OUT_DIR [NAME...]\n", argv[0]);
    return 2;
  }
  const std::vector<std::string> only(argv + 3, argv + argc);
  const char* seedOverride = std::getenv("SEED");
  for (const Recording& r : Recordings()) {
    if (!only.empty() && std::find(only.begin(), only.end(), r.name) == only.end()) continue;
    host::Options o;
    o.headless = true;
    o.dir = argv[1];
    o.seed = seedOverride ? static_cast<std::uint32_t>(std::atol(seedOverride)) : r.seed;
    o.timeOfDay = host::ParseTimeOfDay(r.time);
    o.record = std::filesystem::path(argv[2]) / (r.name + ".jsonl");
    const auto player = r.player();
    host::Backend b;
    b.player = player.get();
    b.echoConsole = false;
    const int code = host::RunSession(o, b);
    std::printf("%s: exit code %d\n", o.record->c_str(), code);
  }
  return 0;
}
