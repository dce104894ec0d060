#include "host/wav_writer.h"

#include <array>
#include <cerrno>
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

WavWriter::~WavWriter() {
  close();
}

bool WavWriter::open(const std::filesystem::path& file, int sampleRate, std::string* error) {
  close();
  file_ = std::fopen(file.c_str(), "wb");
  if (!file_) {
    const int code = errno;  // before the message is built, which may change it
    SetError(error, file.string() + ": " + std::generic_category().message(code));
    return false;
  }
  samples_ = 0;
  failed_ = false;
  const auto header = Header(sampleRate, 0);
  failed_ = std::fwrite(header.data(), 1, header.size(), file_) != header.size();
  sampleRate_ = sampleRate;
  return !failed_;
}

void WavWriter::write(std::span<const std::int16_t> samples) {
  if (!file_ || failed_) return;
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    PutLe(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]), 2);
  }
  failed_ = std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size();
  samples_ += static_cast<std::uint32_t>(samples.size());
}

bool WavWriter::close(std::string* error) {
  if (!file_) return true;
  const auto header = Header(sampleRate_, samples_);
  if (!failed_) {
    failed_ = std::fseek(file_, 0, SEEK_SET) != 0 ||
              std::fwrite(header.data(), 1, header.size(), file_) != header.size();
  }
  failed_ = std::fclose(file_) != 0 || failed_;
  file_ = nullptr;
  if (failed_) SetError(error, "the WAV file could not be written");
  return !failed_;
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
    synth_.render(block.data(), n);
    writer_.write(std::span(block.data(), n));
  }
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
