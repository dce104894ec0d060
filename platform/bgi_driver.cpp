// The driver file, in the frame of graph_data_file.h with the magic "SBGI" and version 1. Its
// body, little endian:
//
//   u8   length of the name (1 to 8), then the name (upper-case ASCII letters and digits)
//   u8   number of modes (1 to 16); the first is mode 0
//   per mode: u16 width, u16 height, u16 colours (2 to 256), u8 aspect numerator,
//             u8 aspect denominator (both > 0): a circle's vertical over horizontal radius
#include "platform/bgi_driver.h"

#include <string_view>

#include "platform/graph_data_file.h"

namespace pc {
namespace {

constexpr DataFileMagic kMagic = {'S', 'B', 'G', 'I'};
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kMaxName = 8;
constexpr std::size_t kMaxModes = 16;

bool ValidName(std::string_view name) {
  if (name.empty() || name.size() > kMaxName) return false;
  for (char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool ValidMode(const BgiMode& mode) {
  return mode.width > 0 && mode.height > 0 && mode.colors >= 2 && mode.colors <= 256 &&
         mode.aspectNum > 0 && mode.aspectDen > 0;
}

}  // namespace

std::optional<BgiDriver> ParseBgiDriver(std::span<const std::uint8_t> bytes) {
  auto body = OpenDataFile(bytes, kMagic, kVersion);
  if (!body) return std::nullopt;
  ByteReader in(*body);
  BgiDriver driver;
  driver.name = in.text(in.u8());
  const std::size_t count = in.u8();
  if (!in.ok() || !ValidName(driver.name) || count == 0 || count > kMaxModes) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    BgiMode mode;
    mode.width = in.u16();
    mode.height = in.u16();
    mode.colors = in.u16();
    mode.aspectNum = in.u8();
    mode.aspectDen = in.u8();
    if (!in.ok() || !ValidMode(mode)) return std::nullopt;
    driver.modes.push_back(mode);
  }
  if (!in.atEnd()) return std::nullopt;
  return driver;
}

std::vector<std::uint8_t> SerializeBgiDriver(const BgiDriver& driver) {
  ByteWriter out;
  out.u8(static_cast<std::uint8_t>(driver.name.size()));
  out.text(driver.name);
  out.u8(static_cast<std::uint8_t>(driver.modes.size()));
  for (const auto& mode : driver.modes) {
    out.u16(mode.width);
    out.u16(mode.height);
    out.u16(mode.colors);
    out.u8(mode.aspectNum);
    out.u8(mode.aspectDen);
  }
  return SealDataFile(kMagic, kVersion, out.bytes());
}

}  // namespace pc
