// WAV files of the speaker's sound: a 16-bit mono PCM writer, and a recorder that synthesises the
// speaker's tone changes into one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "host/files/output_file.h"
#include "host/speaker_synth.h"
#include "platform/machine.h"

namespace host {

// Writes samples as they come, under a temporary name until place() (see OutputFile). The
// header's sizes are kept true while the file grows (rewritten every second of sound), so that
// a run that is killed leaves a WAV file of what it played. A WAV file holds at most 4 GiB: the
// sound stops there, with a message. A file that could not be written whole is removed, unless
// it replaced one: then the name keeps the sound up to its last whole second (see OutputFile).
class WavWriter {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  bool open(const std::filesystem::path& file, int sampleRate, std::string* error = nullptr);
  bool place() { return file_.place(); }
  OutputFile& file() { return file_; }
  bool isOpen() const { return file_.isOpen(); }
  bool failed() const { return file_.failed(); }
  const std::string& error() const { return file_.error(); }
  void write(std::span<const std::int16_t> samples);
  // Completes the header and closes the file; false (and the file removed) if anything could
  // not be written.
  bool close(std::string* error = nullptr);

 private:
  bool writeBuffered();
  bool writeHeader();

  OutputFile file_;
  int sampleRate_ = 0;
  std::uint32_t samples_ = 0;
  std::uint32_t samplesAtHeader_ = 0;
  bool full_ = false;
  std::string bytes_;
};

// The speaker of one run into a WAV file. As a seam it hears the machine's tone changes; any
// other seam can pass its speaker() calls on to it as well. Without a file open it only keeps
// the synthesiser going, for the states of a run (their sound).
class WavRecorder : public pc::HostSeam {
 public:
  explicit WavRecorder(double amplitude = AmplitudeForVolume(kDefaultVolume),
                       int sampleRate = SpeakerSynth::kDefaultSampleRate);

  bool open(const std::filesystem::path& file, std::string* error = nullptr);
  bool place() { return writer_.place(); }
  OutputFile& file() { return writer_.file(); }
  bool failed() const { return writer_.failed(); }
  const std::string& error() const { return writer_.error(); }
  void speaker(pc::Nanos time, std::uint16_t hz) override;
  // A restored state: the file goes on with the state's sound from its moment on; from the
  // synthesiser's memory given to resumeFrom() for the first one, if any, else from the level it
  // has.
  void restored(pc::Nanos now, const pc::SpeakerTimer& timer) override;
  // The synthesiser's memory now, as a state of this moment keeps it.
  SpeakerSynth::Memory memory() const { return synth_.memory(); }
  int sampleRate() const { return synth_.sampleRate(); }
  // The run starts from a state that kept the sound as it was: `memory`.
  void resumeFrom(SpeakerSynth::Memory memory) { resume_ = std::move(memory); }
  // Writes the sound up to machine time `end` and closes the file.
  bool finish(pc::Nanos end, std::string* error = nullptr);

 private:
  void renderTo(pc::Nanos time);

  SpeakerSynth synth_;
  WavWriter writer_;
  std::optional<SpeakerSynth::Memory> resume_;
};

}  // namespace host
