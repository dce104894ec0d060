// The libretro core's states: the program's state (docs/state-format.md) inside a frame of the
// core's own, with what the core keeps itself between two retro_run calls (its call count, how
// its end went, the speaker's sound as far as it has been handed over). Always written to one
// fixed size, zeros after the data, as retro_serialize_size promises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "game/states.h"
#include "host/speaker_synth.h"

namespace host {

struct CoreState {
  std::int64_t call = 0;  // the retro_run calls made
  bool sixtyHz = false;   // the output's rate
  bool ended = false;     // the program had ended, in call endedAt
  std::int64_t endedAt = 0;
  bool errorEnd = false;
  bool shutdownAsked = false;
  std::int64_t gameOverShownAt = -1;  // the call that last showed the game-over line
  bool gameOver = false;              // the game was over, waiting for Enter
  SpeakerSynth::Memory sound;
  bool operator==(const CoreState&) const = default;
};

// The speaker's edges still to be heard never reach further than a refresh and an edge's spread
// beyond the sound handed over (under 800 samples): room for two and a half times that.
inline constexpr std::size_t kMaxSoundSlots = 2048;
// Every core state's size: the frame, the core's part at its longest and the program's state at
// its longest.
inline constexpr std::size_t kCoreFrameSize = 8 + 2 + 4 + 4 + 4;
inline constexpr std::size_t kMaxCorePart = 128 + kMaxSoundSlots * 4;
inline constexpr std::size_t kCoreStateSize = kCoreFrameSize + kMaxCorePart + prog::kMaxStateSize;
static_assert(kCoreStateSize <= 256000, "a state of the core stays within 256 KB");

// Writes `core` and the program's state into `out` (kCoreStateSize bytes or more, the rest
// zeroed); false with `error` when they do not fit.
bool WriteCoreState(const CoreState& core, std::span<const std::uint8_t> program,
                    std::span<std::uint8_t> out, std::string& error);

// Reads the core's frame and part; `program` is then the program's state inside, which
// prog::ReadState checks. nullopt with `error` saying why it is refused.
std::optional<CoreState> ReadCoreState(std::span<const std::uint8_t> bytes,
                                       std::span<const std::uint8_t>& program, std::string& error);

}  // namespace host
