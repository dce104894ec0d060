// The core's options as the frontend shows them, and what their values mean. One table gives
// each option's key, category, name, sublabel (which says whether it applies at once or at
// Restart), values in their order and default; from it come the three forms a frontend may take:
// the v2 definitions with categories, the v1 definitions, and the v0 variables
// ("Description; default|other|...") of the oldest frontends.
#pragma once

#include <libretro.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

inline constexpr const char* kVolumeKey = "splitshot_volume";
inline constexpr const char* kSeedKey = "splitshot_seed";
inline constexpr const char* kTimeKey = "splitshot_time_of_day";
inline constexpr const char* kSixtyHzKey = "splitshot_60hz";

struct CoreOptionValue {
  std::string value;
  std::string label;  // empty: the value itself
};

struct CoreOption {
  const char* key;
  const char* category;
  const char* description;  // the name outside its category
  const char* categorized;  // the name within it
  const char* info;
  std::vector<CoreOptionValue> values;  // in the order the menu shows them
  const char* defaultValue;
};

const std::vector<CoreOption>& CoreOptions();

// The forms a frontend takes, built once from CoreOptions() and kept for the core's lifetime
// (the frontend keeps the pointers). Each array ends with an all-null entry.
retro_core_options_v2& CoreOptionsV2();
retro_core_option_definition* CoreOptionsV1();
retro_variable* CoreOptionsV0();

struct CoreSettings {
  int volume = 50;
  std::optional<std::uint32_t> seed;      // none: the time of day seeds the game
  std::optional<std::int64_t> timeOfDay;  // none: the host's clock; else hundredths since midnight
  bool sixtyHz = false;  // each call runs 1/60 s of machine time instead of one refresh
};

// Reads the settings through `get` (a key's current value, or null when the frontend has none);
// a value that cannot be read as one falls back to the default (any seed or time of day typed
// into the frontend's options file is taken).
CoreSettings ReadCoreSettings(const std::function<const char*(const char* key)>& get);

}  // namespace host
