// Replays compressed with gzip, through the built program: a recording whose name ends in .gz is
// gzip and holds what a plain recording holds; a long one plays back whole; a damaged one is
// refused with zlib's reason; a full disk leaves one that still plays back.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <zlib.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "tests/same_lines.h"
#include "tests/support/shell_run.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_files::FreshTestFolder;
using test_files::Outcome;
using test_files::ReadFile;
using test_files::RunInShell;
using test_files::WriteFile;

// The text a gzip file holds, as far as it can be inflated: every member of it in turn (a file
// may be several gzip streams one after the other). `whole` says whether the last one was
// complete (its end and checksum read).
std::string Gunzip(const std::string& bytes, bool& whole) {
  z_stream z{};
  whole = false;
  if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  std::string text;
  char out[1 << 16];
  int result = Z_OK;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = sizeof out;
    result = inflate(&z, Z_NO_FLUSH);
    text.append(out, sizeof out - z.avail_out);
    if (result == Z_STREAM_END && z.avail_in > 0) {
      if (inflateReset(&z) != Z_OK) break;  // the next member
      continue;
    }
    if (result != Z_OK || (z.avail_in == 0 && z.avail_out != 0)) break;
  }
  whole = result == Z_STREAM_END;
  inflateEnd(&z);
  return text;
}

std::string Gzip(const std::string& text) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return {};
  }
  std::string bytes(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(bytes.data());
  z.avail_out = static_cast<uInt>(bytes.size());
  const int result = deflate(&z, Z_FINISH);
  bytes.resize(result == Z_STREAM_END ? z.total_out : 0);
  deflateEnd(&z);
  return bytes;
}

// One gzip member of `text`, stored (not compressed: its size follows the text's byte for
// byte), with a file name of `nameLength` letters in its header.
std::string StoredMember(const std::string& text, std::size_t nameLength) {
  z_stream z{};
  if (deflateInit2(&z, 0, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string name(nameLength, 'n');
  gz_header header{};
  header.name = reinterpret_cast<Bytef*>(name.data());
  deflateSetHeader(&z, &header);
  std::string bytes(deflateBound(&z, text.size()) + nameLength + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(bytes.data());
  z.avail_out = static_cast<uInt>(bytes.size());
  const int result = deflate(&z, Z_FINISH);
  bytes.resize(result == Z_STREAM_END ? z.total_out : 0);
  deflateEnd(&z);
  return bytes;
}

class GzipReplayTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder("gzip_"); }

  Outcome run(const std::string& args) const {
    return RunInShell(std::string(SPLITSHOT_PROGRAM) + " " + args, dir_);
  }
  // A run of `frames` frames (the game is over at frame 2273) recorded to `file`, the same
  // every time.
  Outcome record(const fs::path& file, int frames) const {
    return run("--headless --seed 5 --time 12:00:00.00 --frames " + std::to_string(frames) +
               " --record " + file.string());
  }

  fs::path dir_;
};

TEST_F(GzipReplayTest, ARecordingNamedGzIsGzipAndHoldsThePlainRecording) {
  const fs::path plain = dir_ / "r.jsonl", packed = dir_ / "r.jsonl.gz";
  ASSERT_EQ(record(plain, 300).exitCode, 0);
  const Outcome o = record(packed, 300);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const std::string bytes = ReadFile(packed);
  ASSERT_GE(bytes.size(), 18u);
  EXPECT_EQ(bytes.substr(0, 3), std::string("\x1f\x8b\x08", 3))
      << "the .gz recording is not gzip: it starts " << bytes.substr(0, 40);
  bool whole = false;
  const std::string text = Gunzip(bytes, whole);
  EXPECT_TRUE(whole) << "the gzip stream is not closed";
  EXPECT_TRUE(tests::SameLines(text, ReadFile(plain)));
  EXPECT_LT(bytes.size() * 4, text.size()) << "hardly compressed";
  const Outcome played = run("--headless --replay " + packed.string());
  EXPECT_EQ(played.exitCode, 0) << played.err;
  EXPECT_EQ(played.err, "");
}

// A replay of over 10 MiB of text, more than the reader keeps inflated ahead (8 MiB), is played to
// its end line (in a fraction of a second).
TEST_F(GzipReplayTest, ALongGzipReplayIsPlayedWhole) {
  const fs::path plain = dir_ / "r.jsonl";
  ASSERT_EQ(record(plain, 5000).exitCode, 0);
  const std::string text = ReadFile(plain);
  ASSERT_TRUE(text.ends_with("{\"end\":\"gameover\",\"exit\":0}\n"));
  // JSON's white space makes every frame line 1,500 bytes longer, and the file over 10 MiB.
  std::string padded;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t eol = text.find('\n', at);
    const std::string line = text.substr(at, eol + 1 - at);
    padded +=
        line.starts_with("{\"frame\":") ? "{" + std::string(1500, ' ') + line.substr(1) : line;
    at = eol + 1;
  }
  ASSERT_GT(padded.size(), std::size_t{10} << 20);
  const fs::path packed = dir_ / "long.jsonl.gz";
  WriteFile(packed, Gzip(padded));
  const fs::path trace = dir_ / "t.jsonl";
  // A reader that stops halfway is stopped by the run's time bound, and says so.
  const Outcome o = run("--headless --replay " + packed.string() + " --trace " + trace.string());
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(tests::SameLines(ReadFile(trace), text));
}

// A damaged gzip file ends the run with exit code 2 and zlib's reason after the file's name.
TEST_F(GzipReplayTest, ADamagedGzipFileIsRefusedWithTheReason) {
  const fs::path packed = dir_ / "r.jsonl.gz";
  ASSERT_EQ(record(packed, 300).exitCode, 0);
  const std::string good = ReadFile(packed);
  ASSERT_GT(good.size(), 100u);
  struct Damage {
    const char* what;
    std::string bytes;
    std::string reason;
  };
  std::string crc = good, length = good, method = good, flags = good, block = good;
  crc[crc.size() - 8] = static_cast<char>(crc[crc.size() - 8] ^ 0xFF);
  length[length.size() - 1] = static_cast<char>(length[length.size() - 1] ^ 0xFF);
  method[2] = 7;
  flags[3] = static_cast<char>(0xE0);
  block[10] = static_cast<char>(block[10] | 0x06);  // the first block's type: 3, which is none
  const Damage damages[] = {
      {"checksum", crc, "incorrect data check"},
      {"length", length, "incorrect length check"},
      {"method", method, "unknown compression method"},
      {"flags", flags, "unknown header flags set"},
      {"block type", block, "invalid block type"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    const fs::path file = dir_ / "damaged.jsonl.gz";
    WriteFile(file, d.bytes);
    const Outcome o = run("--headless --replay " + file.string());
    EXPECT_EQ(o.exitCode, 2) << o.err;
    // The reason, then how far the text had come: "(after N bytes of text)".
    const std::string said =
        "splitshot: cannot read " + file.string() + ": " + d.reason + " (after ";
    EXPECT_TRUE(o.err.starts_with(said) && o.err.ends_with(" bytes of text)\n")) << o.err;
  }
  // Cut short, it plays what it holds, as a plain file cut short would, and says so.
  const fs::path cut = dir_ / "cut.jsonl.gz";
  WriteFile(cut, good.substr(0, good.size() / 2));
  const Outcome o = run("--headless --replay " + cut.string());
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.err.find("the last line is cut short (it has no line end); ignored"),
            std::string::npos)
      << o.err;
}

// On a full disk a gzip recording is cut back to its last whole frame: it inflates to whole
// lines, and plays back with no word said.
TEST_F(GzipReplayTest, AFullDiskLeavesAGzipRecordingOfWholeFrames) {
  const fs::path small = dir_ / "small";
  fs::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=32k") != 0) {
    GTEST_SKIP() << "a 32 KiB tmpfs cannot be mounted here ("
                 << std::generic_category().message(errno) << "): the full disk is not tried";
  }
  const std::unique_ptr<const char, void (*)(const char*)> unmount(
      small.c_str(), [](const char* at) { ::umount2(at, MNT_DETACH); });
  const fs::path cut = small / "r.jsonl.gz";
  const Outcome full = record(cut, 5000);
  EXPECT_EQ(full.exitCode, 2) << full.err;
  EXPECT_NE(full.err.find("cannot write " + cut.string() + ": No space left on device"),
            std::string::npos)
      << full.err;
  bool whole = false;
  const std::string text = Gunzip(ReadFile(cut), whole);
  ASSERT_GT(text.size(), 100'000u);
  EXPECT_TRUE(text.ends_with("\n"))
      << "the recording ends inside a line: ..." << text.substr(text.size() - 80);
  const Outcome played = run("--headless --replay " + cut.string());
  EXPECT_EQ(played.exitCode, 0) << played.err;
  EXPECT_EQ(played.err, "");
}

// A member's CRC-32 and length, its last 8 bytes, are checked wherever the file's reads cut them:
// here the first of two members ends 4 bytes past the reader's first read of 256 KiB, so that
// its CRC begins in one read and its length is in the next. Whole, the file plays back; with a
// byte of either damaged, it is refused.
TEST_F(GzipReplayTest, AMembersCheckAcrossTwoReadsIsChecked) {
  const fs::path plain = dir_ / "r.jsonl";
  ASSERT_EQ(record(plain, 2000).exitCode, 0);
  const std::string text = ReadFile(plain);
  constexpr std::size_t kRead = std::size_t{1} << 18;
  ASSERT_GT(text.size(), kRead);
  // The first member: whole lines, to a little under one read.
  const std::size_t split = text.rfind('\n', kRead - 8000) + 1;
  const std::string first = text.substr(0, split), second = text.substr(split);
  const std::size_t unnamed = StoredMember(first, 0).size();
  ASSERT_LT(unnamed, kRead + 4);
  // Each letter of the name is a byte more of the header.
  const std::string member = StoredMember(first, kRead + 4 - unnamed);
  ASSERT_EQ(member.size(), kRead + 4);
  const std::string good = member + Gzip(second);
  struct Case {
    const char* what;
    std::size_t at;  // the byte damaged, or 0
    const char* reason;
  };
  const Case cases[] = {
      {"whole", 0, nullptr},
      {"the CRC's first byte, in the first read", kRead - 4, "incorrect data check"},
      {"the CRC's last byte, in the second read", kRead - 1, "incorrect data check"},
      {"the length's last byte", kRead + 3, "incorrect length check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    if (c.at) bytes[c.at] = static_cast<char>(bytes[c.at] ^ 0x01);
    const fs::path file = dir_ / "two.jsonl.gz";
    WriteFile(file, bytes);
    const Outcome o = run("--headless --replay " + file.string());
    if (!c.reason) {
      EXPECT_EQ(o.exitCode, 0) << o.err;
      EXPECT_EQ(o.err, "");
      continue;
    }
    EXPECT_EQ(o.exitCode, 2) << o.err;
    const std::string said = "splitshot: cannot read " + file.string() + ": " + c.reason +
                             " (after " + std::to_string(first.size()) + " bytes of text)\n";
    EXPECT_EQ(o.err, said);
  }
}

}  // namespace
