// A scripted player for recordings made without a person (the end-to-end tests, benchmarks):
// each frame it looks at the game's state, foresees where the balls will fall, keeps the player
// out of their way and, as asked, shoots balls or the bonus item. It plays through the same
// inputs as a person would, so a recording of its game is an ordinary replay.
#pragma once

#include <cstdint>

#include "host/replay/run_monitor.h"

namespace host {

class AutoPlayer final : public InputSource {
 public:
  struct Goals {
    bool shootBalls = true;  // clear the level
    bool takeBonus = true;   // shoot the bonus item for the shield
  };
  explicit AutoPlayer(Goals goals) : goals_(goals) {}

  void key(std::int64_t frame, std::uint8_t& character) override;
  void input(std::int64_t frame, prog::Input which, bool& value) override;

 private:
  void decide();

  Goals goals_;
  std::int64_t decidedFrame_ = -1;
  int move_ = 0;  // -1 left, 0 stay, +1 right
  bool fire_ = false;
};

}  // namespace host
