// A state file's sound: the speaker synthesiser's memory at the state's moment, kept in the
// state as the command line's own part, so that a WAV file written from the state on is, sample
// for sample, the one the run that was never interrupted wrote. The part is the synthesiser's
// sample rate (u32) and its memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/speaker_synth.h"

namespace host {

// Edges still to be heard reach an edge's spread past the last tone change: far fewer.
inline constexpr std::size_t kMaxStateSoundSlots = 1024;

std::vector<std::uint8_t> EncodeStateSound(int sampleRate, const SpeakerSynth::Memory& memory);

// The memory a state's part holds for a synthesiser of `sampleRate`; nullopt, with `error`
// ("damaged: …"), when the part is not one this program writes.
std::optional<SpeakerSynth::Memory> DecodeStateSound(std::span<const std::uint8_t> part,
                                                     int sampleRate, std::string& error);

}  // namespace host
