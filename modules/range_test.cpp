/*
 * Checks the range test at, between and just beyond its ends, with the ends given in both orders,
 * and the effect of rounding to Single beforehand.
 */
#include "modules/range.h"

#include <gtest/gtest.h>

namespace prog {
namespace {

TEST(Between, EndsIncludedInEitherOrder) {
  struct Case {
    Single x, a, b;
    bool inside;
  };
  const Case cases[] = {
      {5, 5, 5, true},    {5, 6, 4, true},       {3, 4, 6, false},         {7, 6, 4, false},
      {4, 4, 6, true},    {6, 4, 6, true},       {6, 6, 4, true},          {4, 6, 4, true},
      {-1, 0, 60, false}, {60.5f, 0, 60, false}, {176.5f, 160, 220, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Between(c.x, c.a, c.b), c.inside) << c.x << " in " << c.a << ".." << c.b;
  }
}

TEST(Between, AValueThatSingleRoundsOntoAnEndIsInside) {
  // 60 + 2^-30 is not 60, but as a Single it is.
  const long double justPast = 60.0L + 0x1p-30L;
  // Singles near 60 are 2^-18 apart, so 2^-30 rounds away while 2^-15, eight steps, survives.
  EXPECT_TRUE(Between(static_cast<Single>(justPast), 0, 60));
  EXPECT_FALSE(Between(static_cast<Single>(60.0L + 0x1p-15L), 0, 60));
}

}  // namespace
}  // namespace prog
