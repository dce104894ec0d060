#include "host/wav_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace host {
namespace {

constexpr pc::Nanos kMs = 1'000'000;

std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class WavTest : public ::testing::Test {
 protected:
  std::filesystem::path file_ =
      std::filesystem::path(::testing::TempDir()) /
      (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".wav");
  void TearDown() override { std::filesystem::remove(file_); }
};

TEST_F(WavTest, RecordsTheSynthesisedSpeaker) {
  struct Change {
    pc::Nanos time;
    std::uint16_t hz;
  };
  // A sweep as the sound effects make it: a tone change every 80 us, then silence.
  std::vector<Change> changes;
  changes.reserve(301);
  for (int i = 0; i < 300; ++i) {
    changes.push_back({10 * kMs + i * 80'000, static_cast<std::uint16_t>(500 + i)});
  }
  changes.push_back({40 * kMs, 0});
  const pc::Nanos end = 100 * kMs;

  WavRecorder recorder(0.3);
  ASSERT_TRUE(recorder.open(file_));
  for (const Change& c : changes) recorder.speaker(c.time, c.hz);
  ASSERT_TRUE(recorder.finish(end));

  // The same sound made in one go.
  SpeakerSynth synth(SpeakerSynth::kDefaultSampleRate, 0.3);
  for (const Change& c : changes) synth.tone(c.time, c.hz);
  std::vector<std::int16_t> expected(
      static_cast<std::size_t>(synth.sampleAtOrAfter(end + synth.delay())));
  synth.render(expected.data(), expected.size());

  const auto b = ReadAll(file_);
  ASSERT_GE(b.size(), 44u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(Le(b, 4, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le(b, 16, 4), 16u);
  EXPECT_EQ(Le(b, 20, 2), 1u);  // PCM
  EXPECT_EQ(Le(b, 22, 2), 1u);  // mono
  EXPECT_EQ(Le(b, 24, 4), 48000u);
  EXPECT_EQ(Le(b, 28, 4), 96000u);
  EXPECT_EQ(Le(b, 32, 2), 2u);
  EXPECT_EQ(Le(b, 34, 2), 16u);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  ASSERT_EQ(Le(b, 40, 4), expected.size() * 2);
  ASSERT_EQ(b.size(), 44 + expected.size() * 2);
  std::vector<std::int16_t> samples(expected.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(Le(b, 44 + 2 * i, 2));
  }
  EXPECT_EQ(samples, expected);
  EXPECT_NE(samples[samples.size() / 4], 0);  // there is sound in it
}

TEST_F(WavTest, UnwritablePlaceIsReported) {
  WavRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.open(file_ / "no" / "such" / "folder.wav", &error));
  EXPECT_NE(error.find("folder.wav"), std::string::npos);
}

}  // namespace
}  // namespace host
