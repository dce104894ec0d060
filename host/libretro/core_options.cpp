/*
 * Turns one static option table into the three arrays a frontend may take, and a frontend's chosen
 * values back into settings. The arrays point at strings kept in statics instead of copying them,
 * so those strings must neither change nor move once built. Each array is built on first use and
 * has one entry more than the table, left null to end it. Reading starts from the defaults, and an
 * unreadable value leaves its setting at the default.
 */
#include "host/libretro/core_options.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "host/options.h"

namespace host {

namespace {

// The value that stands for no fixed seed or time; ReadCoreSettings leaves the setting empty for
// it.
constexpr const char* kClock = "clock";
constexpr const char* kOn = "enabled";
constexpr const char* kOff = "disabled";

std::vector<CoreOptionValue> Volumes() {
  std::vector<CoreOptionValue> values;
  for (int v = 0; v <= 100; v += 10)
    values.push_back({std::to_string(v), std::to_string(v) + " %"});
  return values;
}

std::vector<CoreOptionValue> TimesOfDay() {
  std::vector<CoreOptionValue> values{{kClock, "The host's clock"}};
  for (int hour = 0; hour < 24; ++hour) {
    // Hours below 10 get a leading zero, so 7 gives "07:00:00"; with an empty label the menu shows
    // the value itself.
    values.push_back({(hour < 10 ? "0" : "") + std::to_string(hour) + ":00:00", ""});
  }
  values.push_back({"23:59:54", "23:59:54 (the clock passes midnight)"});
  return values;
}

std::vector<CoreOptionValue> Seeds() {
  std::vector<CoreOptionValue> values{{kClock, "From the time of day"}};
  for (int seed = 1; seed <= 16; ++seed) values.push_back({std::to_string(seed), ""});
  return values;
}

// Takes the text only as a whole: "12x" stops short of its end and is refused, as are an empty
// text and a number too large for T. For an unsigned T a minus sign is refused as well.
template <class T>
std::optional<T> Number(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

const char* OrNull(const std::string& text) {
  return text.empty() ? nullptr : text.c_str();
}

template <class Definition>
void FillValues(const CoreOption& option, Definition& d) {
  static_assert(std::extent_v<decltype(Definition::values)> == RETRO_NUM_CORE_OPTION_VALUES_MAX);
  // Stops one short of the array's size, so the last entry stays null and ends the list; unused
  // entries are null from the value-initialised vector.
  for (std::size_t i = 0; i < option.values.size() && i + 1 < RETRO_NUM_CORE_OPTION_VALUES_MAX;
       ++i) {
    d.values[i] = {option.values[i].value.c_str(), OrNull(option.values[i].label)};
  }
  d.default_value = option.defaultValue;
}

}  // namespace

const std::vector<CoreOption>& CoreOptions() {
  static const std::vector<CoreOption> options = {
      {kVolumeKey, "sound", "Speaker volume", "Volume",
       "The PC speaker's loudness. Applies at once.", Volumes(), "50"},
      {kSixtyHzKey,
       "video",
       "60 Hz output",
       "60 Hz output",
       "Off: a frame for each of the VGA's 70.0863 refreshes a second, smooth where the display "
       "runs at 70 Hz. On: 60 frames a second, each 1/60 s of the game showing its latest "
       "refresh, for 60 Hz displays. Applies at Restart.",
       {{kOff, "Off (70.0863 Hz)"}, {kOn, "On (60 Hz)"}},
       kOff},
      {kSeedKey, "reproducible", "Random seed (reproducible runs)", "Random seed",
       "A fixed seed gives the same game at every start. Applies at Restart.", Seeds(), kClock},
      {kTimeKey, "reproducible", "Time of day at the start (reproducible runs)",
       "Time of day at the start",
       "The PC's clock at the start; fixed, with a fixed seed, for the same game at every start. "
       "Applies at Restart.",
       TimesOfDay(), kClock},
  };
  return options;
}

retro_core_options_v2& CoreOptionsV2() {
  // The keys must match the table's category column, which is how an option finds its group.
  static retro_core_option_v2_category categories[] = {
      {"sound", "Sound", "The speaker's sound."},
      {"video", "Video", "The picture's rate."},
      {"reproducible", "Reproducible runs",
       "A fixed seed and time of day: the same game at every start."},
      {nullptr, nullptr, nullptr},
  };
  static std::vector<retro_core_option_v2_definition> definitions = [] {
    std::vector<retro_core_option_v2_definition> d(CoreOptions().size() + 1);
    for (std::size_t i = 0; i < CoreOptions().size(); ++i) {
      const CoreOption& o = CoreOptions()[i];
      d[i].key = o.key;
      d[i].desc = o.description;
      d[i].desc_categorized = o.categorized;
      d[i].info = o.info;
      d[i].category_key = o.category;
      FillValues(o, d[i]);
    }
    return d;
  }();
  static retro_core_options_v2 options{categories, definitions.data()};
  return options;
}

retro_core_option_definition* CoreOptionsV1() {
  static std::vector<retro_core_option_definition> definitions = [] {
    std::vector<retro_core_option_definition> d(CoreOptions().size() + 1);
    for (std::size_t i = 0; i < CoreOptions().size(); ++i) {
      const CoreOption& o = CoreOptions()[i];
      d[i].key = o.key;
      d[i].desc = o.description;
      d[i].info = o.info;
      FillValues(o, d[i]);
    }
    return d;
  }();
  return definitions.data();
}

retro_variable* CoreOptionsV0() {
  // The oldest form has no separate default: it comes first, then the rest in order.
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    for (const CoreOption& o : CoreOptions()) {
      std::string text = std::string(o.description) + "; " + o.defaultValue;
      for (const CoreOptionValue& v : o.values) {
        // The default already stands first, so it is skipped here: the volume gives "Speaker
        // volume; 50|0|10|20|30|40|60" and so on to 100. Labels have no place in this form.
        if (v.value != o.defaultValue) text += "|" + v.value;
      }
      t.push_back(text);
    }
    return t;
  }();
  static std::vector<retro_variable> variables = [] {
    std::vector<retro_variable> v;
    for (std::size_t i = 0; i < CoreOptions().size(); ++i) {
      // Points into texts, which is complete and constant by now; moving or changing its strings
      // would leave these pointers dangling.
      v.push_back({CoreOptions()[i].key, texts[i].c_str()});
    }
    v.push_back({nullptr, nullptr});
    return v;
  }();
  return variables.data();
}

// Each value is used up before the next call of get, so get may reuse its buffer.
CoreSettings ReadCoreSettings(const std::function<const char*(const char* key)>& get) {
  CoreSettings settings;
  if (const char* v = get(kVolumeKey)) {
    // A number outside 0 to 100 is dropped, not clamped: "101" leaves the default 50.
    if (const auto volume = Number<int>(v); volume && *volume >= 0 && *volume <= 100) {
      settings.volume = *volume;
    }
  }
  if (const char* v = get(kSeedKey); v && std::strcmp(v, kClock) != 0) {
    // Any unsigned 32-bit number is taken, not just the menu's 1 to 16; otherwise the seed stays
    // empty, as for the clock.
    settings.seed = Number<std::uint32_t>(v);
  }
  if (const char* v = get(kTimeKey); v && std::strcmp(v, kClock) != 0) {
    settings.timeOfDay = ParseTimeOfDay(v);
  }
  if (const char* v = get(kSixtyHzKey)) settings.sixtyHz = std::strcmp(v, kOn) == 0;
  return settings;
}

}  // namespace host
