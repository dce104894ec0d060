// The picture loader followed by drawing the loaded sprite at any position: LoadPicture reads a
// picture file into a buffer of one of the game's capacities, and the sprite is drawn into the
// video window and erased again.
//
// Input: which buffer, x (2 bytes), y (2 bytes), then the picture file.
// Checks: the buffer holds the file's first bytes, as many as fit, and the rest is untouched;
// erasing the sprite where it was drawn leaves the window as it was, all 0.
#include <algorithm>
#include <array>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "game/render.h"
#include "modules/graphics.h"
#include "platform/machine.h"

namespace {

// The capacities of the game's picture buffers: player, life and harpoon, bonus, shield and
// balls.
constexpr std::array<std::size_t, 4> kCapacities = {1900, 370, 380, 2800};
constexpr std::uint8_t kUntouched = 0xCD;

pc::MachineConfig InFolder() {
  pc::MachineConfig config;
  config.currentDirectory = fuzz::Folder();
  config.echoConsole = false;
  return config;
}

pc::Machine& TheMachine() {
  static pc::Machine machine(InFolder());
  return machine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::size_t capacity = kCapacities[in.u8() % kCapacities.size()];
  const std::int16_t x = in.i16(), y = in.i16();
  const auto file = in.rest();
  fuzz::WriteFile(fuzz::Folder() / "resim5", file);

  pc::Machine& machine = TheMachine();
  pc::MachineScope scope(machine);
  // A buffer of its own on the heap, so that a read or write past its end is caught.
  std::vector<std::uint8_t> buffer(capacity, kUntouched);
  try {
    prog::LoadPicture("resim5", buffer);
  } catch (const pc::Termination&) {
    fuzz::Fail("LoadPicture stopped the program on a readable file");
  }
  const std::size_t read = std::min(file.size(), capacity);
  if (!std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(read), buffer.begin()) ||
      std::any_of(buffer.begin() + static_cast<std::ptrdiff_t>(read), buffer.end(),
                  [](std::uint8_t b) { return b != kUntouched; })) {
    fuzz::Fail("the buffer does not hold the file's first bytes and nothing else");
  }

  std::uint8_t* window = pc::VideoWindow();
  std::fill_n(window, pc::kVideoWindowSize, std::uint8_t{0});
  prog::DrawSprite(x, y, buffer);
  prog::EraseSprite(x, y, buffer);
  if (std::any_of(window, window + pc::kVideoWindowSize, [](std::uint8_t b) { return b != 0; })) {
    fuzz::Fail("the sprite drew where erasing it does not reach");
  }
  return 0;
}
