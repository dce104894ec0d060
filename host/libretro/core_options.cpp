#include "host/libretro/core_options.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "host/options.h"

namespace host {

namespace {

constexpr const char* kClock = "clock";

std::string TimesOfDay() {
  std::string values = "Time of day at the start (fixed for reproducible runs); ";
  values += kClock;
  for (int hour = 0; hour < 24; ++hour) {
    values += '|';
    if (hour < 10) values += '0';
    values += std::to_string(hour) + ":00:00";
  }
  return values + "|23:59:54";  // six seconds before midnight, which the clock passes
}

std::string Seeds() {
  std::string values = "Random seed (fixed for reproducible runs); ";
  values += kClock;
  for (int seed = 1; seed <= 16; ++seed) values += "|" + std::to_string(seed);
  return values;
}

template <class T>
std::optional<T> Number(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

const std::vector<CoreOptionDefinition>& CoreOptionDefinitions() {
  static const std::string seeds = Seeds();
  static const std::string times = TimesOfDay();
  static const std::vector<CoreOptionDefinition> definitions = {
      {kVolumeKey, "Speaker volume; 50|60|70|80|90|100|0|10|20|30|40"},
      {kSeedKey, seeds.c_str()},
      {kTimeKey, times.c_str()},
  };
  return definitions;
}

CoreSettings ReadCoreSettings(const std::function<const char*(const char* key)>& get) {
  CoreSettings settings;
  if (const char* v = get(kVolumeKey)) {
    if (const auto volume = Number<int>(v); volume && *volume >= 0 && *volume <= 100) {
      settings.volume = *volume;
    }
  }
  if (const char* v = get(kSeedKey); v && std::strcmp(v, kClock) != 0) {
    settings.seed = Number<std::uint32_t>(v);
  }
  if (const char* v = get(kTimeKey); v && std::strcmp(v, kClock) != 0) {
    settings.timeOfDay = ParseTimeOfDay(v);
  }
  return settings;
}

}  // namespace host
