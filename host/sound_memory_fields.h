// The speaker synthesiser's memory as a part of a state (the libretro core's, and a state file's
// sound): written and read by the one function, as platform/state_codec.h lays parts out.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "host/speaker_synth.h"

namespace host {

// The level and the edges of a sound that the program made stay far below this.
inline constexpr double kLoudestSoundMemory = 1e4;
// A sound further into its run than a year of machine time: the synthesiser reckons a timer tick
// times the sample rate, which at 48 kHz stays within 64 bits for about five years.
inline constexpr std::int64_t kLatestSoundSeconds = 366LL * 24 * 60 * 60;
inline constexpr std::int64_t kLatestSoundTick = kLatestSoundSeconds * pc::SpeakerTimer::kHz;
inline constexpr std::int64_t kLatestSoundSample =
    kLatestSoundSeconds * SpeakerSynth::kDefaultSampleRate;

// The timer, the tick it has been run to, the next sample's index, the high-pass's level and
// at most `maxSlots` edges still to be heard. A value out of range fails `io`: a tick or a
// sample before the run's start or after its first year, too loud a level or edge, too many
// edges.
template <class Io>
void SoundMemoryFields(Io& io, SpeakerSynth::Memory& m, std::size_t maxSlots) {
  m.timer.fields(io);
  io.item(m.timerTick);
  io.item(m.position);
  auto level = std::bit_cast<std::uint64_t>(m.level);
  io.item(level);
  m.level = std::bit_cast<double>(level);
  auto slots = static_cast<std::uint32_t>(m.deltas.size());
  io.item(slots);
  if (m.timerTick < 0 || m.timerTick > kLatestSoundTick || m.position < 0 ||
      m.position > kLatestSoundSample || !(std::abs(m.level) < kLoudestSoundMemory) ||
      slots > maxSlots) {
    io.fail("damaged: its sound is out of range");
    return;
  }
  if constexpr (Io::kReading) m.deltas.assign(slots, 0.0f);
  for (float& d : m.deltas) {
    auto bits = std::bit_cast<std::uint32_t>(d);
    io.item(bits);
    d = std::bit_cast<float>(bits);
    if (!(std::abs(d) < kLoudestSoundMemory)) io.fail("damaged: its sound is out of range");
  }
}

}  // namespace host
