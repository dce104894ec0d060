// The core's options as the frontend shows them (libretro variables: a key, a description and the
// values, the first the default), and what their values mean.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct CoreOptionDefinition {
  const char* key;
  const char* descriptionAndValues;  // "Description; first|second|..."
};

inline constexpr const char* kVolumeKey = "splitshot_volume";
inline constexpr const char* kSeedKey = "splitshot_seed";
inline constexpr const char* kTimeKey = "splitshot_time_of_day";

const std::vector<CoreOptionDefinition>& CoreOptionDefinitions();

struct CoreSettings {
  int volume = 50;
  std::optional<std::uint32_t> seed;      // none: the time of day seeds the game
  std::optional<std::int64_t> timeOfDay;  // none: the host's clock; else hundredths since midnight
};

// Reads the settings through `get` (a key's current value, or null when the frontend has none);
// a value that cannot be read as one falls back to the default (any seed or time of day typed
// into the frontend's options file is taken).
CoreSettings ReadCoreSettings(const std::function<const char*(const char* key)>& get);

}  // namespace host
