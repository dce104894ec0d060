/*
 * Turns the synthesiser's memory into bytes and back, with the sample rate in front; both
 * directions run the same field function, so the layout and its range checks cannot drift apart.
 */
#include "host/state_sound.h"

#include "host/sound_memory_fields.h"
#include "platform/state_codec.h"

namespace host {

std::vector<std::uint8_t> EncodeStateSound(int sampleRate, const SpeakerSynth::Memory& memory) {
  pc::StateWriter out(kMaxStateSoundSlots * 4 + 128);
  out.item(static_cast<std::uint32_t>(sampleRate));
  // The shared field function takes a reference it may write to, hence the copy.
  SpeakerSynth::Memory copy = memory;
  SoundMemoryFields(out, copy, kMaxStateSoundSlots);
  if (out.failed()) return {};
  return out.bytes();
}

std::optional<SpeakerSynth::Memory> DecodeStateSound(std::span<const std::uint8_t> part,
                                                     int sampleRate, std::string& error) {
  pc::StateReader in(part);
  std::uint32_t rate = 0;
  in.item(rate);
  // Position and edges are counted in samples, so they mean nothing at another rate.
  if (!in.failed() && rate != static_cast<std::uint32_t>(sampleRate)) {
    in.fail("damaged: its sound is of another sample rate");
  }
  SpeakerSynth::Memory memory;
  if (!in.failed()) SoundMemoryFields(in, memory, kMaxStateSoundSlots);
  if (!in.failed() && in.left() != 0) in.fail("damaged: its sound goes on after its end");
  if (in.failed()) {
    error = in.error().starts_with("damaged") ? in.error() : "damaged: " + in.error();
    return std::nullopt;
  }
  return memory;
}

}  // namespace host
