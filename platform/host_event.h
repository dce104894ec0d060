// An input event from the host, applied at the first interrupt point at or after its time.
#pragma once

#include <cstdint>

#include "platform/timeline.h"

namespace pc {

struct HostEvent {
  enum class Kind : std::uint8_t { ScanCode, MouseLeft };
  Nanos time = 0;
  Kind kind = Kind::ScanCode;
  std::uint8_t scanCode = 0;
  bool down = false;
  bool operator==(const HostEvent&) const = default;
};

}  // namespace pc
