// Builds the graphics driver file from its text source: make_driver SOURCE OUTPUT.
#include <iostream>
#include <sstream>
#include <string>

#include "assets/data_file_main.h"
#include "platform/bgi_driver.h"

namespace {

// Returns false so that a parse step can report a fault and give up in one statement.
bool Fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": " << what << "\n";
  return false;
}

// Fills `driver` line by line and stops at the first fault. Only the shape of a line, the order of
// modes and the field widths are checked here; a missing name passes and is left to the comparison
// in BuildDataFile.
bool ParseSource(std::istream& in, const std::string& fileName, pc::BgiDriver& driver) {
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = fileName + ":" + std::to_string(number);
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword)) continue;
    if (keyword == "name") {
      if (!(words >> driver.name)) return Fail(where, "name expected");
    } else if (keyword == "mode") {
      unsigned index = 0, width = 0, height = 0, colors = 0, num = 0, den = 0;
      char slash = 0;
      if (!(words >> index >> width >> height >> colors >> num >> slash >> den) || slash != '/') {
        return Fail(where, "mode: number width height colours num/den expected");
      }
      // The number must equal the count of modes read so far, so a mode's place in the vector is
      // its number: after modes 0 and 1 only 2 is accepted, and a gap or a repeat is refused.
      if (index != driver.modes.size()) return Fail(where, "modes must be numbered 0, 1, ...");
      // This has to come before the casts below, which would wrap silently: a width of 65536 would
      // be stored as 0.
      if (width > 0xFFFF || height > 0xFFFF || colors > 0xFFFF || num > 0xFF || den > 0xFF) {
        return Fail(where, "value out of range");
      }
      driver.modes.push_back({static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                              static_cast<std::uint16_t>(colors), static_cast<std::uint8_t>(num),
                              static_cast<std::uint8_t>(den)});
    } else {
      return Fail(where, "unknown keyword " + keyword);
    }
    // Each branch reads just its own words, so a word still left on the line is a fault for either
    // keyword.
    std::string rest;
    if (words >> rest) return Fail(where, "unexpected " + rest);
  }
  return true;
}

}  // namespace

namespace assets {

const char* const kToolName = "make_driver";

std::optional<std::vector<std::uint8_t>> BuildDataFile(std::istream& source,
                                                       const std::string& fileName) {
  pc::BgiDriver driver;
  if (!ParseSource(source, fileName, driver)) return std::nullopt;
  auto bytes = pc::SerializeBgiDriver(driver);
  // The library's own reader must accept what is written.
  if (pc::ParseBgiDriver(bytes) != driver) {
    // The comparison gives neither a line nor a reason, so the message names only the file and
    // states the whole rule.
    std::cerr << fileName
              << ": not a valid driver (name of 1 to 8 letters or digits in upper case, "
                 "1 to 16 modes of 2 to 256 colours)\n";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace assets
