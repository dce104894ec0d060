// A libretro core's state read: the core's frame and part, then the program's state inside. The
// CRC-32 of the core's part is tried as it is and made to match, so that a mutated part gets past
// the check to its fields. Whatever the bytes, the reader refuses them with a message; a state
// that is taken writes back to the same bytes, zeros after them.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/states.h"
#include "host/libretro/core_state.h"

namespace {

void Check(const std::vector<std::uint8_t>& bytes) {
  std::string error;
  std::span<const std::uint8_t> program;
  const auto core = host::ReadCoreState(bytes, program, error);
  if (!core) {
    if (error.empty()) {
      std::fprintf(stderr, "a core state refused without a message\n");
      std::abort();
    }
    return;
  }
  std::vector<std::uint8_t> again(host::kCoreStateSize);
  std::string error2;
  if (!host::WriteCoreState(*core, program, again, error2) ||
      !std::equal(bytes.begin(), bytes.end(), again.begin()) ||
      std::any_of(again.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), again.size())),
                  again.end(), [](std::uint8_t b) { return b != 0; })) {
    std::fprintf(stderr, "a core state does not write back as it was read: %s\n", error2.c_str());
    std::abort();
  }
  std::string error3;
  if (!prog::ReadState(program, SPLITSHOT_DATA_DIR, error3) && error3.empty()) {
    std::fprintf(stderr, "a program state refused without a message\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  Check(bytes);
  // The same with the core's part's CRC-32 made to match.
  constexpr std::size_t kFrame = 22;
  if (bytes.size() >= kFrame) {
    const std::uint32_t length =
        bytes[10] | bytes[11] << 8 | bytes[12] << 16 | static_cast<std::uint32_t>(bytes[13]) << 24;
    if (length <= bytes.size() - kFrame) {
      const auto crc = static_cast<std::uint32_t>(
          crc32(crc32(0L, Z_NULL, 0), bytes.data() + kFrame, static_cast<uInt>(length)));
      for (int i = 0; i < 4; ++i) bytes[14 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
      Check(bytes);
    }
  }
  return 0;
}
