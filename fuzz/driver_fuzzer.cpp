// The driver file check: the parser of SVGA256.BGI, and InitGraph reading it from a folder.
// A file that parses must be the one its parse writes back, byte for byte, and InitGraph must
// take exactly the files that parse, carry the registered name and have a 320 x 200 x 256 mode 0.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/bgi_driver.h"
#include "platform/graph_init.h"

namespace {

std::int16_t DetectModeZero() {
  return 0;
}

void Check(std::span<const std::uint8_t> file) {
  const auto driver = pc::ParseBgiDriver(file);
  if (driver && pc::SerializeBgiDriver(*driver) != std::vector(file.begin(), file.end())) {
    fuzz::Fail("a parsed driver is not written back as the same file");
  }

  fuzz::WriteFile(fuzz::Folder() / "SVGA256.BGI", file);
  pc::GraphState state;
  pc::Vga vga;
  pc::bgi::InstallUserDriver(state, "svga256", DetectModeZero);
  std::int16_t number = 0, mode = 0;
  pc::bgi::InitGraph(state, vga, fuzz::Folder(), number, mode, "");
  const bool usable = driver && driver->name == "SVGA256" && driver->modes[0].width == 320 &&
                      driver->modes[0].height == 200 && driver->modes[0].colors == 256;
  if ((state.result == 0) != usable || state.active != usable) {
    fuzz::Fail("InitGraph took a driver file it should not have, or refused a good one");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  Check(file);
  Check(fuzz::Resealed(file));
  return 0;
}
