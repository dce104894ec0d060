// The lines of a replay file, one at a time, read in large blocks and never held whole: plain
// text or gzip (told by its magic bytes, whatever the name), or a text already in memory. A line
// is seen without its LF and stays valid until the next call. Memory stays bounded whatever the
// file: a line longer than kLongestLine is a mistake, not a reason to grow.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class LineReader {
 public:
  static constexpr std::size_t kLongestLine = std::size_t{1} << 20;

  enum class Result {
    Line,     // a whole line, with its LF
    CutLine,  // the file's last line, which has no LF: a write cut short
    End,      // nothing more
    TooLong,  // a line longer than kLongestLine
    Error     // the file cannot be read: see error()
  };

  // Reads `text` itself (no copy: it must outlive the reader).
  explicit LineReader(std::string_view text);
  // Opens a file; check error() before the first line.
  explicit LineReader(const std::filesystem::path& file);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  Result next(std::string_view& line);
  // Why the file could not be opened or read; empty otherwise.
  const std::string& error() const { return error_; }
  // The device and inode of the open file (for telling whether an output would replace it).
  bool identity(unsigned long& device, unsigned long& inode) const;

 private:
  struct Source;
  bool refill();

  std::unique_ptr<Source> source_;
  std::vector<char> buffer_;
  std::string_view text_;   // the bytes not yet handed out
  std::size_t filled_ = 0;  // bytes of buffer_ in use
  bool atEnd_ = false;
  bool tooLong_ = false;
  std::string error_;
};

}  // namespace host
