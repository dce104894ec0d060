#include "host/libretro/core_options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace host {
namespace {

TEST(CoreOptions, DefaultsComeFirstAndValuesAreRead) {
  std::map<std::string, std::string> firsts;
  for (const CoreOptionDefinition& d : CoreOptionDefinitions()) {
    const std::string text = d.descriptionAndValues;
    const auto values = text.find("; ");
    ASSERT_NE(values, std::string::npos) << d.key;
    firsts[d.key] = text.substr(values + 2, text.find('|', values) - values - 2);
  }
  EXPECT_EQ(firsts.at(kVolumeKey), "50");
  EXPECT_EQ(firsts.at(kSeedKey), "clock");
  EXPECT_EQ(firsts.at(kTimeKey), "clock");

  struct Case {
    std::map<std::string, std::string> values;
    int volume;
    std::optional<std::uint32_t> seed;
    std::optional<std::int64_t> timeOfDay;
  };
  const Case cases[] = {
      {{}, 50, std::nullopt, std::nullopt},
      {firsts, 50, std::nullopt, std::nullopt},
      {{{kVolumeKey, "0"}, {kSeedKey, "7"}, {kTimeKey, "12:00:00"}}, 0, 7, 12 * 360000},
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
      return it == c.values.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(s.volume, c.volume);
    EXPECT_EQ(s.seed, c.seed);
    EXPECT_EQ(s.timeOfDay, c.timeOfDay);
  }
}

}  // namespace
}  // namespace host
