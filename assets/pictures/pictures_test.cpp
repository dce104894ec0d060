// The built picture files against the places and boxes the game gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "assets/pictures/image_file.h"

namespace pictures {
namespace {

Picture Load(const std::string& name) {
  std::ifstream in(std::filesystem::path(SPLITSHOT_DATA_DIR) / name, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto picture = DecodeImage(bytes);
  EXPECT_TRUE(picture) << name << " is not an Image of 4 + width x height bytes";
  return picture.value_or(Picture{1, 1, {0}});
}

bool Lit(const Picture& p, int x, int y) {
  return p.pixels[y * p.width + x] != 0;
}

bool RowLit(const Picture& p, int y) {
  for (int x = 0; x < p.width; ++x) {
    if (Lit(p, x, y)) return true;
  }
  return false;
}

bool ColumnLit(const Picture& p, int x) {
  for (int y = 0; y < p.height; ++y) {
    if (Lit(p, x, y)) return true;
  }
  return false;
}

// Screen rows: the floor line the balls bounce on (their lowest row is 196) and the border.
constexpr int kPlayerTop = 160;
constexpr int kFloorLine = 197;
constexpr int kBorderRow = 199;
constexpr int kTopBorderRow = 20;

TEST(Pictures, EachFitsTheBufferItIsLoadedInto) {
  const std::pair<const char*, std::size_t> table[] = {
      {"resim2", 2800}, {"resim3", 2800}, {"resim4", 2800}, {"resim5", 1900},
      {"resim6", 2800}, {"resim7", 380},  {"resim8", 370}};
  for (const auto& [name, capacity] : table) {
    const Picture p = Load(name);
    EXPECT_LE(ImageBytes(p), capacity) << name;
    EXPECT_LE(p.width, kMaxSide) << name;
    EXPECT_LE(p.height, kMaxSide) << name;
  }
}

TEST(Pictures, BallsFillTheBoxesTheyAreTestedWith) {
  const struct {
    const char* name;
    int width, height;
  } table[] = {{"resim2", 33, 31}, {"resim3", 25, 21}, {"resim4", 14, 12}};
  for (const auto& ball : table) {
    const Picture p = Load(ball.name);
    ASSERT_EQ(p.width, ball.width) << ball.name;
    ASSERT_EQ(p.height, ball.height) << ball.name;
    // A round ball on the background: the corners are background, every edge of the box is
    // touched, and the middle is solid.
    const int right = p.width - 1, bottom = p.height - 1;
    EXPECT_FALSE(Lit(p, 0, 0) || Lit(p, right, 0) || Lit(p, 0, bottom) || Lit(p, right, bottom))
        << ball.name;
    EXPECT_TRUE(RowLit(p, 0) && RowLit(p, bottom) && ColumnLit(p, 0) && ColumnLit(p, right))
        << ball.name;
    EXPECT_TRUE(Lit(p, p.width / 2, p.height / 2)) << ball.name;
  }
}

TEST(Pictures, PlayerStandsOnTheFloorUnderTheHarpoon) {
  const Picture player = Load("resim5");
  EXPECT_EQ(kPlayerTop + player.height, kFloorLine);
  EXPECT_TRUE(RowLit(player, 0)) << "the top row is where balls start to touch the player";
  EXPECT_TRUE(RowLit(player, player.height - 1)) << "the feet";
  // The harpoon leaves along column playerX + 30, the middle of the player's 60-pixel span.
  ASSERT_GT(player.width, 30);
  EXPECT_TRUE(ColumnLit(player, 30));
}

TEST(Pictures, ShieldHidesThePlayerAndSparesTheBorder) {
  const Picture player = Load("resim5"), shield = Load("resim6");
  // Drawn at (playerX - 5, 160) over the player's rectangle at (playerX, 160).
  EXPECT_GE(shield.width, player.width + 5);
  EXPECT_GE(shield.height, player.height);
  EXPECT_LT(kPlayerTop + shield.height - 1, kBorderRow);
  // The figure inside the bubble is the player's own, so raising the shield does not change it.
  int differing = 0;
  for (int y = 0; y < std::min(player.height, shield.height); ++y) {
    for (int x = 0; x < player.width && x + 5 < shield.width; ++x) {
      if (Lit(player, x, y) &&
          player.pixels[y * player.width + x] != shield.pixels[y * shield.width + x + 5]) {
        ++differing;
      }
    }
  }
  EXPECT_EQ(differing, 0) << "pixels of the player drawn differently inside the shield";
}

TEST(Pictures, HarpoonRunsDownTheCentreLine) {
  const Picture harpoon = Load("resim8");
  // Its tip is the row harpoonY and its centre line the column harpoonX + 10.
  ASSERT_GT(harpoon.width, 10);
  for (int y = 0; y < harpoon.height; ++y) EXPECT_TRUE(Lit(harpoon, 10, y)) << "row " << y;
}

TEST(Pictures, LifeIconsFitBetweenTheTopAndTheBorder) {
  const Picture life = Load("resim8");
  // Icons at (35 * i, 1) for i = 1 to 5, above the border line at row 20.
  EXPECT_LT(1 + life.height - 1, kTopBorderRow);
  EXPECT_LE(life.width, 35);
}

TEST(Pictures, BonusItemLiesWhereTheHarpoonPicksItUp) {
  const Picture bonus = Load("resim7");
  // Picked up with harpoonX from bonusX - 5 to bonusX + 15: the centre line at columns 5 to 25.
  for (int x = 0; x < bonus.width; ++x) {
    if (x < 5 || x > 25) {
      EXPECT_FALSE(ColumnLit(bonus, x)) << "column " << x;
    }
  }
  EXPECT_TRUE(ColumnLit(bonus, 15));
}

}  // namespace
}  // namespace pictures
