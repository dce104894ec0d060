#include "tests/support/auto_player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tests/support/ball_forecast.h"
#include "game/state.h"

namespace host {

namespace {

// How far ahead the player looks, in frames: time to cross the field and for a harpoon to rise.
constexpr int kHorizon = 64;
// Kept between the player's contact span and a falling ball's centre, for what the foresight
// does not know (splits, a relaunch at the player).
constexpr double kMargin = 6;

using BallSim = prog::BallForecast;

int RoundHalfEven(double v) {
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace

void AutoPlayer::key(std::int64_t frame, std::uint8_t&) {
  if (frame != decidedFrame_) {
    decidedFrame_ = frame;
    decide();
  }
}

void AutoPlayer::input(std::int64_t frame, prog::Input which, bool& value) {
  if (frame != decidedFrame_) {
    decidedFrame_ = frame;
    decide();
  }
  switch (which) {
    case prog::Input::Left:
      value = move_ < 0;
      break;
    case prog::Input::Right:
      value = move_ > 0;
      break;
    case prog::Input::Space:
      value = fire_;
      break;
    default:
      break;
  }
}

void AutoPlayer::decide() {
  const double stepSize = static_cast<double>(prog::stepSize);
  const int step = std::max(1, RoundHalfEven(stepSize * 30));
  const int rise = RoundHalfEven(stepSize * 50);
  const int player = prog::playerX;

  // Every ball in play, foreseen: states[k][i] is ball i at the start of its turn k frames on.
  std::vector<BallSim> now;
  for (int slot = 1; slot <= prog::kBallSlots; ++slot) {
    const prog::Ball& b = prog::balls[slot];
    if (!b.active) continue;
    now.push_back(BallSim::Of(b));
  }
  std::vector<std::vector<BallSim>> states(kHorizon + 1, now);
  for (int k = 1; k <= kHorizon; ++k) {
    states[k] = states[k - 1];
    for (BallSim& b : states[k]) b.step(stepSize);
  }

  // Where the player is after walking towards `target` for k frames.
  auto walk = [&](int target, int k) {
    int p = player;
    for (int i = 0; i < k; ++i) {
      if (std::abs(target - p) < step) break;
      p += target > p ? step : -step;
      p = std::clamp(p, 0, 300);
    }
    return p;
  };
  // The first frame in which a ball meets a player who walks towards `target`; kHorizon + 1
  // for none.
  auto firstContact = [&](int target) {
    for (int k = 1; k <= kHorizon / 2; ++k) {
      const int p = walk(target, k);
      for (const BallSim& b : states[k - 1]) {
        if (b.meets(p, kMargin)) return k;
      }
    }
    return kHorizon + 1;
  };
  // Whether a harpoon fired in the frame `k` frames on, from column p, hits a ball.
  auto shotHits = [&](int p, int k) {
    if (rise <= 0) return false;
    int tip = 160;
    for (int j = 1; k + j <= kHorizon; ++j) {
      for (const BallSim& b : states[k + j]) {
        if (b.hitBy(p + 20, tip)) return true;
      }
      if (tip <= 25) break;
      tip -= rise;
    }
    return false;
  };
  auto takesBonus = [&](int p) {
    const int hx = p + 20;
    return prog::bonusActive && !prog::shieldActive && hx >= prog::bonusX - 5 &&
           hx <= prog::bonusX + 15;
  };

  // Where it would like to be: under the bonus item, or where a shot on arrival hits a ball.
  int goal = player;
  if (goals_.takeBonus && prog::bonusActive && !prog::shieldActive) {
    goal = std::clamp(prog::bonusX - 15, 0, 300);
  } else if (goals_.shootBalls && !now.empty()) {
    int best = -1, bestTime = kHorizon;
    for (int p = 0; p <= 300; p += 3) {
      const int arrival = (std::abs(p - player) + step - 1) / step;
      if (arrival >= bestTime || !shotHits(p, arrival)) continue;
      best = p;
      bestTime = arrival;
    }
    if (best >= 0) goal = best;
  }

  // The nearest safe place to the goal.
  int target = player, targetContact = -1, targetDistance = 1 << 30;
  for (int t = 0; t <= 300 + 2; t += 3) {
    const int candidate = std::min(t, 300);
    const int contact = firstContact(candidate);
    const int distance = std::abs(candidate - goal);
    if (contact > targetContact || (contact == targetContact && distance < targetDistance)) {
      target = candidate;
      targetContact = contact;
      targetDistance = distance;
    }
  }
  if (firstContact(goal) > kHorizon / 2) target = goal;

  move_ = std::abs(target - player) < step ? 0 : target > player ? 1 : -1;
  const int after = std::clamp(player + move_ * step, 0, 300);
  fire_ = !prog::harpoonActive &&
          ((goals_.shootBalls && shotHits(after, 0)) || (goals_.takeBonus && takesBonus(after)));
}

}  // namespace host
