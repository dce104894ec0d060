/*
 * Packs the core's part and the program's state into one block, and takes it apart again. The
 * header's fields fill 22 bytes: magic at 0, version at 8, the part's length at 10, its CRC-32 at
 * 14 and the program's length at 18; the two pieces follow the header, then zeros. One field list
 * serves both directions, so writing and reading keep the same order. The CRC covers the core's
 * part alone.
 */
#include "host/libretro/core_state.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/sound_memory_fields.h"
#include "platform/state_codec.h"

namespace host {

namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {0x89, 'S', 'S', 'C', 'O', 'R', 'E', 0x0A};
// Changes with any field of the core's part (their order, sizes or meaning).
constexpr std::uint16_t kCoreVersion = 1;

// With a StateWriter this stores c, with a StateReader it fills it, so the order of the calls is
// the format.
template <class Io, class S>
void Fields(Io& io, S& c) {
  io.item(c.call);
  io.item(c.sixtyHz);
  io.item(c.ended);
  io.item(c.endedAt);
  io.item(c.errorEnd);
  io.item(c.shutdownAsked);
  io.item(c.gameOverShownAt);
  io.item(c.gameOver);
  // Checked in both directions. With call at 10, endedAt may be 0 to 10 and gameOverShownAt -1 to
  // 9; with call at 0, gameOverShownAt can only be -1.
  if (c.call < 0 || c.endedAt < 0 || c.endedAt > c.call || c.gameOverShownAt < -1 ||
      c.gameOverShownAt >= c.call) {
    io.fail("damaged: its call count is out of range");
  }
  SoundMemoryFields(io, c.sound, kMaxSoundSlots);
}

// Lowest byte first whatever the host's order: 0x12345678 is stored as 78 56 34 12.
void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i) & 0xFF);
}

std::uint32_t Get32(const std::uint8_t* at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | at[i];
  return v;
}

}  // namespace

bool WriteCoreState(const CoreState& core, std::span<const std::uint8_t> program,
                    std::span<std::uint8_t> out, std::string& error) {
  pc::StateWriter part(kMaxCorePart);
  // Fields needs a changeable object because reading fills it, so the const one is copied.
  CoreState copy = core;
  Fields(part, copy);
  const std::vector<std::uint8_t>& bytes = part.bytes();
  if (part.failed() || bytes.size() > kMaxCorePart) {
    error = part.failed() ? part.error() : "the core's part is too long";
    return false;
  }
  // Both refusals come before the first byte is written, so a failure leaves out as it was.
  if (program.size() > prog::kMaxStateSize || out.size() < kCoreStateSize) {
    error = "it does not fit in " + std::to_string(out.size()) + " bytes";
    return false;
  }
  std::uint8_t* at = out.data();
  std::memcpy(at, kMagic.data(), kMagic.size());
  at[8] = static_cast<std::uint8_t>(kCoreVersion & 0xFF);
  at[9] = static_cast<std::uint8_t>(kCoreVersion >> 8);
  Put32(at + 10, static_cast<std::uint32_t>(bytes.size()));
  Put32(at + 14, prog::Crc32(bytes));
  Put32(at + 18, static_cast<std::uint32_t>(program.size()));
  at += kCoreFrameSize;
  std::memcpy(at, bytes.data(), bytes.size());
  at += bytes.size();
  std::memcpy(at, program.data(), program.size());
  at += program.size();
  // The reader refuses anything but zeros after the data, and the buffer may hold old bytes.
  std::fill(at, out.data() + out.size(), std::uint8_t{0});
  return true;
}

std::optional<CoreState> ReadCoreState(std::span<const std::uint8_t> bytes,
                                       std::span<const std::uint8_t>& program, std::string& error) {
  if (bytes.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
    error = "not a state of this core: it does not begin as one";
    return std::nullopt;
  }
  if (bytes.size() < kCoreFrameSize) {
    error = "truncated: it ends inside its frame";
    return std::nullopt;
  }
  const std::uint16_t version = static_cast<std::uint16_t>(bytes[8] | bytes[9] << 8);
  // Checked before the lengths and the CRC, whose places belong to this version's layout.
  if (version != kCoreVersion) {
    error = "a state of the core's version " + std::to_string(version) + "; this core reads " +
            std::to_string(kCoreVersion);
    return std::nullopt;
  }
  const std::uint32_t partLength = Get32(&bytes[10]);
  const std::uint32_t crc = Get32(&bytes[14]);
  const std::uint32_t programLength = Get32(&bytes[18]);
  if (partLength > kMaxCorePart || programLength > prog::kMaxStateSize) {
    error = "damaged: a length is more than a state can have";
    return std::nullopt;
  }
  const std::span<const std::uint8_t> rest = bytes.subspan(kCoreFrameSize);
  if (rest.size() < std::size_t{partLength} + programLength) {
    error = "truncated: " + std::to_string(rest.size()) + " of its " +
            std::to_string(std::size_t{partLength} + programLength) + " bytes are there";
    return std::nullopt;
  }
  const std::span<const std::uint8_t> part = rest.first(partLength);
  if (prog::Crc32(part) != crc) {
    error = "damaged: the CRC-32 of the core's part does not match it";
    return std::nullopt;
  }
  // All zeros: the first is, and each is the one before it (memcmp is many times faster than a
  // loop over the bytes, and run-ahead reads a state every frame).
  const std::span<const std::uint8_t> padding = rest.subspan(partLength + programLength);
  // The empty check must come first, since size() - 1 would wrap round for an empty span.
  if (!padding.empty() && (padding[0] != 0 || std::memcmp(padding.data(), padding.data() + 1,
                                                          padding.size() - 1) != 0)) {
    error = "damaged: something other than a state follows its data";
    return std::nullopt;
  }
  CoreState core;
  pc::StateReader in(part);
  Fields(in, core);
  // A part longer than its fields is refused even when its CRC matches.
  if (!in.failed() && in.left() != 0) in.fail("damaged: the core's part goes on after its end");
  if (in.failed()) {
    error = in.error().starts_with("damaged") ? in.error() : "damaged: " + in.error();
    return std::nullopt;
  }
  // Set only on success; it points into bytes, so the caller must keep that buffer while using it.
  program = rest.subspan(partLength, programLength);
  return core;
}

}  // namespace host
