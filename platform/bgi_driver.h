// The graphics driver file (SVGA256.BGI): what InitGraph loads for a registered driver. This port
// draws on the emulated VGA itself, so the file carries no code, only what the library needs to
// know of the driver: its name and its mode table. The format is described in bgi_driver.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pc {

struct BgiMode {
  std::uint16_t width = 0, height = 0, colors = 0;
  // A circle's vertical radius is its horizontal radius times aspectNum / aspectDen: the
  // pixels of the mode are not square on the monitor.
  std::uint8_t aspectNum = 1, aspectDen = 1;
  bool operator==(const BgiMode&) const = default;
};

struct BgiDriver {
  std::string name;            // upper case, 1 to 8 characters, as a DOS file name
  std::vector<BgiMode> modes;  // mode n is modes[n]
  bool operator==(const BgiDriver&) const = default;
};

// Reads a driver file; nullopt when it is damaged or not a driver file.
std::optional<BgiDriver> ParseBgiDriver(std::span<const std::uint8_t> bytes);
// The file of a driver.
std::vector<std::uint8_t> SerializeBgiDriver(const BgiDriver& driver);

}  // namespace pc
