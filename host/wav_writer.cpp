#include "host/wav_writer.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

namespace host {

namespace {

constexpr long kHeaderSize = 44;

void PutLe(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::array<std::uint8_t, kHeaderSize> Header(int sampleRate, std::uint32_t samples) {
  std::array<std::uint8_t, kHeaderSize> h{};
  const std::uint32_t dataBytes = samples * 2;
  std::memcpy(h.data(), "RIFF", 4);
  PutLe(&h[4], 36 + dataBytes, 4);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  PutLe(&h[16], 16, 4);  // size of the format chunk
  PutLe(&h[20], 1, 2);   // PCM
  PutLe(&h[22], 1, 2);   // mono
  PutLe(&h[24], static_cast<std::uint32_t>(sampleRate), 4);
  PutLe(&h[28], static_cast<std::uint32_t>(sampleRate) * 2, 4);  // bytes a second
  PutLe(&h[32], 2, 2);                                           // bytes a sample frame
  PutLe(&h[34], 16, 2);                                          // bits a sample
  std::memcpy(&h[36], "data", 4);
  PutLe(&h[40], dataBytes, 4);
  return h;
}

void SetError(std::string* error, const std::string& what) {
  if (error) *error = what;
}

}  // namespace

// The largest sound a WAV file's 32-bit sizes can describe, in samples.
constexpr std::uint32_t kMostSamples = (0xFFFFFFFFU - 36) / 2;
// Samples are written in pieces of this many bytes.
constexpr std::size_t kWriteAt = 64 * 1024;

WavWriter::~WavWriter() {
  close();
}

bool WavWriter::open(const std::filesystem::path& file, int sampleRate, std::string* error) {
  close();
  if (!file_.open(file)) {
    SetError(error, file_.error());
    return false;
  }
  samples_ = samplesAtHeader_ = 0;
  full_ = false;
  sampleRate_ = sampleRate;
  const auto header = Header(sampleRate, 0);
  if (!file_.write({reinterpret_cast<const char*>(header.data()), header.size()})) {
    SetError(error, file_.error());
    file_.remove();
    return false;
  }
  return true;
}

bool WavWriter::writeHeader() {
  samplesAtHeader_ = samples_;
  if (!file_.seekable()) return true;  // a pipe: the sizes stay as they were first written
  const auto header = Header(sampleRate_, samples_);
  return file_.writeAt(0, {reinterpret_cast<const char*>(header.data()), header.size()});
}

bool WavWriter::writeBuffered() {
  const bool ok = file_.write(bytes_);
  bytes_.clear();
  if (ok && samples_ - samplesAtHeader_ >= static_cast<std::uint32_t>(sampleRate_)) {
    return writeHeader();
  }
  return ok;
}

void WavWriter::write(std::span<const std::int16_t> samples) {
  if (!file_.isOpen() || file_.failed() || full_) return;
  std::size_t n = samples.size();
  if (n > kMostSamples - samples_) {
    n = kMostSamples - samples_;
    full_ = true;
    std::fprintf(stderr, "splitshot: --wav %s: the sound stops at 4 GiB, all a WAV file holds\n",
                 file_.target().string().c_str());
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t le[2];
    PutLe(le, static_cast<std::uint16_t>(samples[i]), 2);
    bytes_.append(reinterpret_cast<const char*>(le), 2);
  }
  samples_ += static_cast<std::uint32_t>(n);
  if (bytes_.size() >= kWriteAt ||
      samples_ - samplesAtHeader_ >= static_cast<std::uint32_t>(sampleRate_)) {
    writeBuffered();
  }
}

bool WavWriter::close(std::string* error) {
  if (!file_.isOpen()) return true;
  const bool ok = writeBuffered() && writeHeader() && file_.place() && file_.close();
  if (!ok) {
    SetError(error, file_.error());
    file_.remove();
  }
  return ok;
}

WavRecorder::WavRecorder(double amplitude, int sampleRate) : synth_(sampleRate, amplitude) {}

bool WavRecorder::open(const std::filesystem::path& file, std::string* error) {
  return writer_.open(file, synth_.sampleRate(), error);
}

void WavRecorder::renderTo(pc::Nanos time) {
  const std::int64_t end = synth_.sampleAtOrAfter(time);
  std::array<std::int16_t, 1024> block;
  while (synth_.position() < end) {
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(end - synth_.position(), static_cast<std::int64_t>(block.size())));
    // Without a file, in the same blocks: the synthesiser's memory is then the same at every
    // moment, and so are the states that keep it.
    if (!writer_.isOpen()) {
      synth_.skip(n);
      continue;
    }
    synth_.render(block.data(), n);
    writer_.write(std::span(block.data(), n));
  }
}

void WavRecorder::restored(pc::Nanos now, const pc::SpeakerTimer& timer) {
  // The synthesiser had heard the speaker up to its last change: it goes on from there, unheard
  // up to the state's moment. Memory from beyond that moment is no run's: the sound then starts
  // again from the state's level.
  const std::int64_t from = synth_.sampleAtOrAfter(now);
  if (resume_ && resume_->position <= from) {
    synth_.restore(*resume_);
    synth_.skip(static_cast<std::size_t>(from - synth_.position()));
  } else {
    synth_.restart(now, timer);
  }
  resume_.reset();
}

void WavRecorder::speaker(pc::Nanos time, std::uint16_t hz) {
  renderTo(time);
  synth_.tone(time, hz);
}

bool WavRecorder::finish(pc::Nanos end, std::string* error) {
  // The sound lags the timeline by the synthesiser's delay: let the last edge be heard whole.
  renderTo(end + synth_.delay());
  return writer_.close(error);
}

}  // namespace host
