#include "host/wav_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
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

TEST_F(WavTest, RecordsTheSpeakersToneAtItsTimes) {
  // 1000 Hz (timer count 1193) from 10 ms to 40 ms, the file finished at 100 ms.
  WavRecorder recorder(0.3);
  ASSERT_TRUE(recorder.open(file_));
  recorder.speaker(10 * kMs, 1000);
  recorder.speaker(40 * kMs, 0);
  ASSERT_TRUE(recorder.finish(100 * kMs));

  // 100 ms at 48 kHz, and the 20 samples (416,667 ns) by which the band-limited sound lags.
  constexpr std::size_t kSamples = 4800 + 20;
  const auto b = ReadAll(file_);
  ASSERT_EQ(b.size(), 44 + 2 * kSamples);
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
  EXPECT_EQ(Le(b, 40, 4), 2 * kSamples);
  std::vector<int> s(kSamples);
  for (std::size_t i = 0; i < kSamples; ++i) s[i] = static_cast<std::int16_t>(Le(b, 44 + 2 * i, 2));

  // Silence for the first 10 ms (samples 0 to 479).
  for (std::size_t i = 0; i < 480; ++i) ASSERT_EQ(s[i], 0) << "sample " << i;
  // From 20 ms to 40 ms (samples 960 to 1919) the tone: a period every 48 samples, each half
  // of it reaching the peak, 0.3 of full scale.
  std::vector<std::size_t> rising;
  for (std::size_t i = 961; i < 1920; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) rising.push_back(i);
  }
  ASSERT_EQ(rising.size(), 20u);
  for (std::size_t k = 1; k < rising.size(); ++k) {
    EXPECT_EQ(rising[k] - rising[k - 1], 48u) << "the period ending at sample " << rising[k];
  }
  const auto [low, high] = std::minmax_element(s.begin() + 960, s.begin() + 1920);
  EXPECT_GE(*high, 0.3 * 32767);
  EXPECT_LE(*low, -0.3 * 32767);
  // Once the speaker is off (and the last edge heard, 20 samples later) the level only settles
  // towards 0: it crosses 0 no more.
  for (std::size_t i = 1941; i < kSamples; ++i) {
    const bool crosses = (s[i - 1] < 0 && s[i] > 0) || (s[i - 1] > 0 && s[i] < 0);
    ASSERT_FALSE(crosses) << "the level crosses 0 at sample " << i << ", after the tone";
  }
}

TEST_F(WavTest, UnwritablePlaceIsReported) {
  WavRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.open(file_ / "no" / "such" / "folder.wav", &error));
  EXPECT_NE(error.find("folder.wav"), std::string::npos);
}

// A WAV file that is still being written (a run killed now leaves it so) already says how much
// sound it holds, up to its last second.
TEST_F(WavTest, TheHeaderIsKeptTrueWhileTheFileGrows) {
  WavWriter writer;
  ASSERT_TRUE(writer.open(file_, 8000));
  ASSERT_TRUE(writer.place());
  const std::vector<std::int16_t> second(8000, 1000);
  const std::vector<std::int16_t> half(4000, -1000);
  for (int i = 0; i < 2; ++i) writer.write(second);
  writer.write(half);
  const auto b = ReadAll(file_);
  // Two seconds are written and told; the half second after them waits for the next.
  ASSERT_EQ(b.size(), 44u + 2 * 2 * 8000);
  EXPECT_EQ(Le(b, 40, 4), 2u * 2 * 8000);
  EXPECT_EQ(Le(b, 4, 4), 36u + 2 * 2 * 8000);
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(Le(ReadAll(file_), 40, 4), 5u * 2 * 4000);
}

// A sound file that fails after it took its name takes away only itself: when another run has
// put its own file under the name since, that file stays (a child process, for its ulimit -f).
TEST_F(WavTest, AFailingFileNeverDeletesAnotherRunsFile) {
  const std::filesystem::path other = file_.string() + ".other";
  std::ofstream(other) << "another run's sound";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{20'000, 20'000};
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      ::_exit(12);
    }
    WavWriter writer;
    if (!writer.open(file_, 8000) || !writer.place()) ::_exit(10);
    std::filesystem::rename(other, file_);
    writer.write(std::vector<std::int16_t>(3 * 8000, 1000));
    ::_exit(writer.close() ? 11 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto kept = ReadAll(file_);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "another run's sound");
}

}  // namespace
}  // namespace host
