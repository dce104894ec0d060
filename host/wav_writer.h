// WAV files of the speaker's sound: a 16-bit mono PCM writer, and a recorder that synthesises the
// speaker's tone changes into one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

#include "host/speaker_synth.h"
#include "platform/machine.h"

namespace host {

// Writes samples as they come; the header's sizes are filled in by close().
class WavWriter {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  bool open(const std::filesystem::path& file, int sampleRate, std::string* error = nullptr);
  bool isOpen() const { return file_ != nullptr; }
  void write(std::span<const std::int16_t> samples);
  // Completes the header and closes the file; false if anything could not be written.
  bool close(std::string* error = nullptr);

 private:
  std::FILE* file_ = nullptr;
  int sampleRate_ = 0;
  std::uint32_t samples_ = 0;
  bool failed_ = false;
};

// The speaker of one run into a WAV file. As a seam it hears the machine's tone changes; any
// other seam can pass its speaker() calls on to it as well.
class WavRecorder : public pc::HostSeam {
 public:
  explicit WavRecorder(double amplitude = AmplitudeForVolume(kDefaultVolume),
                       int sampleRate = SpeakerSynth::kDefaultSampleRate);

  bool open(const std::filesystem::path& file, std::string* error = nullptr);
  void speaker(pc::Nanos time, std::uint16_t hz) override;
  // Writes the sound up to machine time `end` and closes the file.
  bool finish(pc::Nanos end, std::string* error = nullptr);

 private:
  void renderTo(pc::Nanos time);

  SpeakerSynth synth_;
  WavWriter writer_;
};

}  // namespace host
