// The longest line a replay file may hold is exactly LineReader::kLongestLine bytes (without its
// line end), wherever it lies: in a text in memory, across the blocks of a file, in gzip.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "host/replay/line_reader.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using Result = LineReader::Result;

}  // namespace

// What a reader's answer is, for the failures.
void PrintTo(Result r, std::ostream* os) {
  static const char* const kNames[] = {"Line", "CutLine", "End", "TooLong", "Error"};
  *os << kNames[static_cast<int>(r)];
}

namespace {

void WritePlain(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

void WriteGzip(const fs::path& file, const std::string& text) {
  gzFile gz = gzopen(file.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  const int written = gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
  const int closed = gzclose(gz);
  ASSERT_EQ(written, static_cast<int>(text.size()));
  ASSERT_EQ(closed, Z_OK);
}

TEST(LineReaderLimit, ALineOfExactlyTheLimitIsReadAndOneByteMoreIsRefused) {
  constexpr std::size_t kMost = LineReader::kLongestLine;
  const fs::path file = fs::path(::testing::TempDir()) / "splitshot_line_limit.jsonl";
  for (const char* where : {"memory", "plain file", "gzip file"}) {
    for (const std::size_t length : {kMost - 1, kMost, kMost + 1}) {
      SCOPED_TRACE(::testing::Message() << "a line of " << length << " bytes in a " << where);
      // A short line first, so that the long one starts inside a block and ends in another.
      const std::string text = "{\"a\":1}\n" + std::string(length, 'x') + "\nafter\n";
      std::unique_ptr<LineReader> reader;
      if (where[0] == 'm') {
        reader = std::make_unique<LineReader>(std::string_view{text});
      } else {
        if (where[0] == 'p') {
          WritePlain(file, text);
        } else {
          WriteGzip(file, text);
        }
        reader = std::make_unique<LineReader>(file);
        ASSERT_EQ(reader->error(), "");
      }
      std::string_view line;
      ASSERT_EQ(reader->next(line), Result::Line);
      EXPECT_EQ(line, "{\"a\":1}");
      if (length > kMost) {
        EXPECT_EQ(reader->next(line), Result::TooLong);
        continue;
      }
      ASSERT_EQ(reader->next(line), Result::Line) << "refused at the limit";
      EXPECT_EQ(line.size(), length);
      ASSERT_EQ(reader->next(line), Result::Line);
      EXPECT_EQ(line, "after");
      EXPECT_EQ(reader->next(line), Result::End);
    }
  }
  fs::remove(file);
}

}  // namespace
}  // namespace host
