/*
 * Checks the contact steps of one ball's turn, the split into two children and the loss of a life,
 * each called directly on the global game state. Place() puts a ball into a slot with recognisable
 * values, one call is made, and the tests compare the ball, the harpoon, the lives, the shield and
 * the recorded sounds. The drawing tests fill the video window with 0xEE first, so that erased
 * pixels show up as 0. Table rows begin with Reset(), because a contact changes state that the
 * next row would inherit.
 */
#include "game/hits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/state.h"
#include "game/test_logic.h"
#include "platform/pc.h"

namespace prog {
namespace {

using Sounds = std::vector<std::string>;

// The fixture's balls keep the sizes of their slots: slot 1 is 33 wide and 31 high, slot 8 is 8
// wide. The limits in the tables follow from these.
struct Hits : testing::GameLogic {
  // A ball in play at (x, y) with the given vertical speed.
  Ball& Place(int slot, long double x, long double y, long double speedY) {
    Ball& b = balls[slot];
    b.active = true;
    b.x = x;
    b.y = y;
    b.speedY = speedY;
    // 77 and 3 differ from the 10 and 0 that a player contact writes, so an untouched ball can be
    // told from a relaunched one.
    b.launchY = 77;
    b.flightTime = 3;
    b.dirX = 1;
    b.dirY = 1;
    b.speedX = 2;
    b.launchSpeed = -12;
    return b;
  }
};

// The vertical test is strict: with height 31 the limit is 160 - 31 = 129, so y = 129 misses and
// 129.01 touches. Across, both ends count: 83.5 + 16.5 = 100 and 143.5 + 16.5 = 160 are contacts.
TEST_F(Hits, ThePlayerContact) {
  struct Case {
    const char* what;
    int slot;
    long double x, y, speedY;
    bool contact;
  };
  // playerX 100: the centre must lie within columns 100 to 160, ends included.
  const Case cases[] = {
      {"falling onto the player", 1, 110, 140, 5, true},
      {"rising: never", 1, 110, 140, -5, false},
      {"speedY 0: never", 1, 110, 140, 0, false},
      {"bottom edge on row 160", 1, 110, 129, 5, false},
      {"just below", 1, 110, 129.01L, 5, true},
      {"real half width: centre x + 16.5 exactly on playerX", 1, 83.5L, 140, 5, true},
      {"centre just left of playerX", 1, 83.4L, 140, 5, false},
      {"centre exactly on playerX + 60", 1, 143.5L, 140, 5, true},
      {"centre just right of it", 1, 143.6L, 140, 5, false},
      {"smallest ball, centre x + 4", 8, 96, 160, 5, true},
      {"smallest ball, centre at 99.9", 8, 95.9L, 160, 5, false},
  };
  for (const Case& c : cases) {
    Reset();
    playerX = 100;
    Ball& b = Place(c.slot, c.x, c.y, c.speedY);
    CheckBallHits(static_cast<std::int16_t>(c.slot));
    EXPECT_EQ(lives, c.contact ? 4 : 5) << c.what;
    EXPECT_EQ(b.launchY, c.contact ? 10 : 77) << c.what;
    EXPECT_EQ(b.flightTime, c.contact ? 0 : 3) << c.what;
    EXPECT_EQ(sounds(), c.contact ? Sounds{"LifeLostSound"} : Sounds{}) << c.what;
    // Nothing else of the ball changes.
    EXPECT_EQ(b.x, testing::AsReal(c.x)) << c.what;
    // The position must stay as it was, since a contact restarts the flight through launchY and
    // flightTime and leaves the move to the ball's motion.
    EXPECT_EQ(b.y, testing::AsReal(c.y)) << c.what;
    EXPECT_EQ(b.speedY, c.speedY) << c.what;
    EXPECT_EQ(b.launchSpeed, -12) << c.what;
    EXPECT_EQ(b.dirY, 1) << c.what;
    EXPECT_TRUE(b.active) << c.what;
  }
}

// For slot 1 the ball's y may run from 120 - 31 = 89 to 120 + 31 + 10 = 161, and its x from 84 -
// 16 = 68 to 116 - 16 = 100. The half width is the integer 16 here, unlike the 16.5 of the player
// contact.
TEST_F(Hits, TheHarpoonContact) {
  struct Case {
    const char* what;
    int slot;
    long double x, y;
    bool hit;
  };
  // The harpoon at (90, 120): its centre line is column 100, its tip row 120.
  const Case cases[] = {
      {"centred", 1, 84, 100, true},
      {"integer half width: x + 16 at 100 - 16", 1, 68, 100, true},
      {"x + 16.5 would be inside, x + 16 is not", 1, 67.5L, 100, false},
      {"x + 16 at 100 + 16", 1, 100, 100, true},
      {"just right of that", 1, 100.1L, 100, false},
      {"the tip at the ball's bottom edge", 1, 84, 89, true},
      {"the tip below the bottom edge", 1, 84, 88.9L, false},
      {"the tip height + 10 above the top edge", 1, 84, 161, true},
      {"further above", 1, 84, 161.5L, false},
      {"smallest ball, x + 4 at 96", 8, 92, 120, true},
      {"smallest ball, x + 4 at 104", 8, 100, 120, true},
      {"smallest ball, just past", 8, 100.1L, 120, false},
  };
  for (const Case& c : cases) {
    Reset();
    playerX = 0;
    harpoonX = 90;
    harpoonY = 120;
    harpoonActive = true;
    // A rising ball cannot touch the player, so a change in the row comes from the harpoon alone.
    Ball& b = Place(c.slot, c.x, c.y, -5);
    CheckBallHits(static_cast<std::int16_t>(c.slot));
    EXPECT_EQ(harpoonX, c.hit ? 300 : 90) << c.what;
    EXPECT_EQ(harpoonY, c.hit ? -100 : 120) << c.what;
    EXPECT_TRUE(harpoonActive) << c.what << ": the harpoon steps end the flight";
    EXPECT_EQ(b.active, !c.hit) << c.what;
    const bool split = c.hit && c.slot <= 7;
    // Only slots 1 to 7 split, into 2 * slot and 2 * slot + 1; slot 8 has no children to look at.
    if (c.slot <= 7) {
      EXPECT_EQ(balls[2 * c.slot].active, split) << c.what;
    }
    EXPECT_EQ(sounds(), split ? Sounds{"SplitSound"} : Sounds{}) << c.what;
  }
}

TEST_F(Hits, AHitErasesTheBallAndTheHarpoonWhereTheyWereDrawn) {
  std::fill_n(pc::VideoWindow(), pc::kVideoWindowSize, 0xEE);
  // The first bytes of an image hold its width less one and, two bytes on, its height less one.
  // EraseSprite takes the size of the cleared rectangle from them.
  harpoonImage[0] = 7;  // 8 x 3
  harpoonImage[2] = 2;
  balls[8].image[0] = 3;  // 4 x 2
  balls[8].image[2] = 1;
  harpoonX = 95;
  harpoonY = 100;
  Place(8, 98.5L, 102.5L, 1);  // drawn at (98, 102): halves go to the even neighbour
  CheckBallHits(8);
  const std::uint8_t* w = pc::VideoWindow();
  int erased = 0;
  for (std::size_t i = 0; i < pc::kVideoWindowSize; ++i) erased += w[i] == 0;
  // 24 + 8 - 4 = 28. The total shows that nothing outside the two rectangles was cleared; the
  // loops below show that all of both was. They share row 102, columns 98 to 101.
  EXPECT_EQ(erased, 8 * 3 + 4 * 2 - 4) << "the two rectangles overlap in four pixels";
  for (int y = 100; y < 103; ++y) {
    for (int x = 95; x < 103; ++x) EXPECT_EQ(w[y * 320 + x], 0) << x << "," << y;
  }
  for (int y = 102; y < 104; ++y) {
    for (int x = 98; x < 102; ++x) EXPECT_EQ(w[y * 320 + x], 0) << x << "," << y;
  }
  EXPECT_FALSE(balls[8].active);
  EXPECT_TRUE(sounds().empty()) << "the smallest ball vanishes without a sound";
}

TEST_F(Hits, TheSplitsChildFields) {
  Ball& p = Place(3, 123.25L, 88.5L, 7.5L);
  // Unlike y, so that a child given the parent's launchY instead of its height would be noticed.
  p.launchY = 150;
  p.dirX = -1;
  p.dirY = -1;
  p.speedX = 2.4L;
  p.launchSpeed = 30;
  p.flightTime = 1.7L;
  // Marks in the children's own images, which would be lost if the split copied the whole ball.
  balls[6].image[4] = 0x66;
  balls[7].image[4] = 0x77;
  SplitBall(3, 6, 7);

  EXPECT_FALSE(p.active);
  EXPECT_EQ(sounds(), Sounds{"SplitSound"});
  struct Child {
    int slot, dirX;
    long double speedY, launchSpeed;
  };
  // The first child keeps the parent's direction and speeds. The second has dirX reversed and 10
  // taken off both vertical speeds: 7.5 - 10 = -2.5 and 30 - 10 = 20.
  for (const Child& c : {Child{6, -1, 7.5L, 30}, Child{7, +1, -2.5L, 20}}) {
    const Ball& b = balls[c.slot];
    EXPECT_TRUE(b.active) << c.slot;
    EXPECT_EQ(b.x, p.x) << c.slot;
    EXPECT_EQ(b.y, p.y) << c.slot;
    EXPECT_EQ(b.launchY, p.y) << c.slot << ": the parent's height, not its launchY";
    EXPECT_EQ(b.dirX, c.dirX) << c.slot;
    EXPECT_EQ(b.dirY, -1) << c.slot;
    EXPECT_EQ(b.speedX, p.speedX) << c.slot;
    EXPECT_EQ(b.speedY, c.speedY) << c.slot;
    EXPECT_EQ(b.launchSpeed, c.launchSpeed) << c.slot;
    EXPECT_EQ(b.flightTime, 0) << c.slot;
    EXPECT_EQ(b.width, 14) << c.slot << ": size and sprite stay the slot's own";
  }
  EXPECT_EQ(balls[6].image[4], 0x66);
  EXPECT_EQ(balls[7].image[4], 0x77);
}

// The ball is sent back to launchY 10 just as when a life is lost; the shield changes only what
// the contact costs.
TEST_F(Hits, TheShieldTakesTheContactInsteadOfALife) {
  playerX = 100;
  shieldActive = true;
  Ball& b = Place(1, 110, 140, 5);
  CheckBallHits(1);
  EXPECT_FALSE(shieldActive);
  EXPECT_EQ(lives, 5);
  EXPECT_EQ(b.launchY, 10);
  EXPECT_EQ(sounds(), Sounds{"ShieldBreakSound"});
}

// The player contact comes first, which fixes the order of the sounds. It sets the parent's
// launchY to 10 but leaves y at 140, and the split reads y, so the children start at 140 and not
// near the top. Both contacts hold at once: the ball's integer centre is 110 + 16 = 126, right on
// the harpoon's line.
TEST_F(Hits, ABallMeetingPlayerAndHarpoonInOneTurnCostsALifeAndSplits) {
  playerX = 100;
  harpoonX = 116;  // centre line 126
  harpoonY = 150;
  Place(1, 110, 140, 5);
  CheckBallHits(1);
  EXPECT_EQ(lives, 4);
  EXPECT_EQ(sounds(), (Sounds{"LifeLostSound", "SplitSound"}));
  EXPECT_FALSE(balls[1].active);
  EXPECT_EQ(balls[2].y, 140) << "the children start at the unchanged height";
  EXPECT_EQ(balls[2].launchY, 140);
  EXPECT_EQ(balls[3].y, 140);
}

TEST_F(Hits, LoseLifeErasesTheIconOfTheHighestLife) {
  std::fill_n(pc::VideoWindow(), pc::kVideoWindowSize, 0xEE);
  lifeImage[0] = 19;  // 20 x 18
  lifeImage[2] = 17;
  // Going down to 0 lives is possible here because LoseLife itself does not end the game;
  // CheckBallHits does that after calling it.
  for (std::uint8_t n = 5; n >= 1; --n) {
    lives = n;
    LoseLife();
    EXPECT_EQ(lives, n - 1);
    const std::uint8_t* w = pc::VideoWindow();
    // Icon n covers columns 35n to 35n + 19 and rows 1 to 18. Its first and last pixels must be
    // cleared and row 19, just below, kept. The column comes from the count before it drops: with
    // 5 lives, 175.
    EXPECT_EQ(w[1 * 320 + 35 * n], 0) << n;
    EXPECT_EQ(w[18 * 320 + 35 * n + 19], 0) << n;
    EXPECT_EQ(w[19 * 320 + 35 * n], 0xEE) << n;
    if (n > 1) {
      EXPECT_EQ(w[1 * 320 + 35 * (n - 1)], 0xEE) << n << ": the lower icons stay";
    }
  }
  EXPECT_EQ(sounds().size(), 5u);
}

}  // namespace
}  // namespace prog
