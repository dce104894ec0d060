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

// A ball touches the player when its centre is over columns playerX to playerX + 60 and its
// bottom edge has come down to row 160, the picture's top row.
constexpr int kContactColumns = 61;
// How far below the top row the figure may begin in a column of the span: a falling ball moves
// several rows a frame, so a touch is seen when it has come about that far.
constexpr int kContactRows = 10;

TEST(Pictures, PlayerFillsTheSpanInWhichBallsTouchIt) {
  const Picture player = Load("resim5");
  ASSERT_EQ(player.width, kContactColumns);
  for (int x = 0; x < player.width; ++x) {
    bool near = false;
    for (int y = 0; y < kContactRows && y < player.height; ++y) near = near || Lit(player, x, y);
    EXPECT_TRUE(near) << "column " << x << ": a ball touches the player where nothing is drawn";
  }
  EXPECT_LE(kPlayerTop + player.height, kFloorLine) << "the feet go below the balls' floor";
  EXPECT_TRUE(RowLit(player, player.height - 1)) << "the feet";
  // The harpoon leaves along column playerX + 30, the middle of the span.
  EXPECT_TRUE(ColumnLit(player, 30));
}

// Whether, going from (x, y) of the shield by (dx, dy), a pixel of the bubble comes: lit in the
// shield where the player, drawn at column 5 inside it, is not.
bool BubbleBeyond(const Picture& shield, const Picture& player, int x, int y, int dx, int dy) {
  for (; x >= 0 && y >= 0 && x < shield.width && y < shield.height; x += dx, y += dy) {
    const bool figure =
        x >= 5 && x - 5 < player.width && y < player.height && Lit(player, x - 5, y);
    if (Lit(shield, x, y) && !figure) return true;
  }
  return false;
}

TEST(Pictures, ShieldEnclosesThePlayerAndSparesTheBorder) {
  const Picture player = Load("resim5"), shield = Load("resim6");
  // Drawn at (playerX - 5, 160) over the player's rectangle at (playerX, 160).
  EXPECT_GE(shield.width, player.width + 10);
  EXPECT_GE(shield.height, player.height);
  EXPECT_LT(kPlayerTop + shield.height - 1, kBorderRow);
  // The figure inside the bubble is the player's own, so raising the shield does not change it,
  // and the bubble runs round every pixel of it.
  int differing = 0, outside = 0;
  for (int y = 0; y < std::min(player.height, shield.height); ++y) {
    for (int x = 0; x < player.width && x + 5 < shield.width; ++x) {
      if (!Lit(player, x, y)) continue;
      if (player.pixels[y * player.width + x] != shield.pixels[y * shield.width + x + 5]) {
        ++differing;
      }
      const int sx = x + 5;
      if (!BubbleBeyond(shield, player, sx, y, 1, 0) ||
          !BubbleBeyond(shield, player, sx, y, -1, 0) ||
          !BubbleBeyond(shield, player, sx, y, 0, 1) ||
          !BubbleBeyond(shield, player, sx, y, 0, -1)) {
        ++outside;
      }
    }
  }
  EXPECT_EQ(differing, 0) << "pixels of the player drawn differently inside the shield";
  EXPECT_EQ(outside, 0) << "pixels of the player with no bubble beyond them on some side";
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
