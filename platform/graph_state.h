// The graphics library's state, kept in the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bgi_driver.h"
#include "platform/graph.h"
#include "platform/stroked_font.h"

namespace pc {

struct GraphState {
  struct UserDriver {
    std::string name;
    graph::DetectFunc detect = nullptr;
  };
  std::vector<UserDriver> drivers;  // in order of registration
  std::int16_t result = graph::grOk;
  bool active = false;              // a mode is set
  std::optional<BgiDriver> driver;  // the loaded driver file, while graphics is active
  std::int16_t driverNumber = 0;
  std::int16_t mode = 0;
  std::string path;  // where the driver and fonts are read from, as given to InitGraph
  BgiMode modeInfo;  // of the mode that is set

  std::uint16_t color = 0;
  std::int16_t writeMode = graph::CopyPut;
  graph::FillSettingsType fill;
  graph::TextSettingsType text;
  std::int16_t x = 0, y = 0;  // current position

  // The stroked font is read the first time it is selected after InitGraph; a failure is kept
  // too, and reported again at each later selection.
  bool sansLoaded = false;
  std::int16_t sansError = graph::grOk;
  std::optional<StrokedFont> sans;
};

}  // namespace pc
