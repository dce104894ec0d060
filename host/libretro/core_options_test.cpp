/*
 * Checks that the three option forms carry the same keys, values and defaults as the table they
 * come from, and that settings are read back correctly. The first test walks the table and all
 * three arrays by one index; the second feeds maps of values through ReadCoreSettings in place of
 * a frontend.
 */
#include "host/libretro/core_options.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace host {
namespace {

// The three forms say the same: the v2 and v1 values in the table's order with its default, the
// v0 values with the default first and the rest in order.
TEST(CoreOptions, TheThreeFormsAgree) {
  const retro_core_options_v2& v2 = CoreOptionsV2();
  const retro_core_option_definition* v1 = CoreOptionsV1();
  const retro_variable* v0 = CoreOptionsV0();
  std::set<std::string> categories;
  for (const retro_core_option_v2_category* c = v2.categories; c->key; ++c) {
    categories.insert(c->key);
  }
  std::size_t i = 0;
  for (const CoreOption& o : CoreOptions()) {
    const retro_core_option_v2_definition& d2 = v2.definitions[i];
    const retro_core_option_definition& d1 = v1[i];
    const retro_variable& d0 = v0[i];
    ++i;
    EXPECT_STREQ(d2.key, o.key);
    EXPECT_STREQ(d1.key, o.key);
    EXPECT_STREQ(d0.key, o.key);
    EXPECT_TRUE(categories.contains(d2.category_key)) << o.key;
    EXPECT_STREQ(d2.default_value, o.defaultValue);
    EXPECT_STREQ(d1.default_value, o.defaultValue);
    // The expected v0 text is put together from the table again, default first, and compared once
    // all values are in.
    std::string v0Text = std::string(o.description) + "; " + o.defaultValue;
    for (std::size_t k = 0; k < o.values.size(); ++k) {
      EXPECT_EQ(d2.values[k].value, o.values[k].value) << o.key;
      EXPECT_EQ(d1.values[k].value, o.values[k].value) << o.key;
      if (o.values[k].value != o.defaultValue) v0Text += "|" + o.values[k].value;
    }
    // The entry after the last value must be null, since that ends the list for the frontend.
    EXPECT_EQ(d2.values[o.values.size()].value, nullptr);
    EXPECT_EQ(v0Text, d0.value);
    // Each says when it takes effect.
    const std::string info = o.info;
    EXPECT_TRUE(info.ends_with("Applies at once.") || info.ends_with("Applies at Restart."))
        << o.key;
  }
  // The index now equals the table's size, so these are the closing entries.
  EXPECT_EQ(v2.definitions[i].key, nullptr);
  EXPECT_EQ(v1[i].key, nullptr);
  EXPECT_EQ(v0[i].key, nullptr);
}

TEST(CoreOptions, ValuesAreRead) {
  std::map<std::string, std::string> firsts;
  for (const CoreOption& o : CoreOptions()) firsts[o.key] = o.defaultValue;
  EXPECT_EQ(firsts.at(kVolumeKey), "50");
  EXPECT_EQ(firsts.at(kSeedKey), "clock");
  EXPECT_EQ(firsts.at(kTimeKey), "clock");
  EXPECT_EQ(firsts.at(kSixtyHzKey), "disabled");

  struct Case {
    std::map<std::string, std::string> values;
    int volume;
    std::optional<std::uint32_t> seed;
    std::optional<std::int64_t> timeOfDay;
    bool sixtyHz = false;
  };
  // The first case has no values, so get returns null for each key. Times are in hundredths of a
  // second: noon is 12 * 360000 = 4320000. The seed 305419896 is not in the menu but is taken;
  // 4294967296 is one more than 32 bits hold, and -1 is a valid int but below the volume's range.
  const Case cases[] = {
      {{}, 50, std::nullopt, std::nullopt},
      {firsts, 50, std::nullopt, std::nullopt},
      {{{kVolumeKey, "0"}, {kSeedKey, "7"}, {kTimeKey, "12:00:00"}, {kSixtyHzKey, "enabled"}},
       0,
       7,
       12 * 360000,
       true},
      {{{kVolumeKey, "100"}, {kSeedKey, "305419896"}, {kTimeKey, "23:59:54"}},
       100,
       305419896,
       (23 * 3600 + 59 * 60 + 54) * 100},
      // What cannot be read falls back to the default.
      {{{kVolumeKey, "101"}, {kSeedKey, "seven"}, {kTimeKey, "25:00:00"}},
       50,
       std::nullopt,
       std::nullopt},
      {{{kVolumeKey, "-1"}, {kSeedKey, "4294967296"}, {kTimeKey, ""}},
       50,
       std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const CoreSettings s = ReadCoreSettings([&](const char* key) -> const char* {
      const auto it = c.values.find(key);
      // The pointer is into the case's own map, which outlives the call.
      return it == c.values.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(s.volume, c.volume);
    EXPECT_EQ(s.seed, c.seed);
    EXPECT_EQ(s.timeOfDay, c.timeOfDay);
    EXPECT_EQ(s.sixtyHz, c.sixtyHz);
  }
}

}  // namespace
}  // namespace host
