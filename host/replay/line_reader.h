// The lines of a replay file, one at a time, read in blocks and never held whole: plain text, or
// gzip (told by its magic bytes in what is read first, whatever the name, so that a pipe works
// too); or a text already in memory. A pipe's lines are handed out as they come. gzip members
// follow one another as one text; bytes after the last one that are not a gzip member are an
// error; a stream cut short gives what it holds. Past its first MiB of text a gzip file is
// inflated on a thread of its own a few blocks ahead, so that a long one plays back nearly as
// fast as a plain one (where no thread can be started, or the process has one processor, on the
// reader's). A line is seen without its LF and stays valid until the next call. Memory stays
// bounded whatever the file: a line longer than kLongestLine is refused, not read on. A read
// interrupted by a signal that asks the program to stop (see Interrupted) ends the reading with
// interrupted() set.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace host {

class LineReader {
 public:
  static constexpr std::size_t kLongestLine = std::size_t{1} << 20;

  enum class Result {
    Line,     // a whole line, with its LF
    CutLine,  // the file's last line, which has no LF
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
  // The reading was ended by a signal (error() says so too).
  bool interrupted() const { return interrupted_; }

  // A block of the file.
  struct Block {
    std::unique_ptr<char[]> bytes;  // kBlock bytes, not cleared
    std::size_t size = 0;           // bytes read
    bool last = false;              // nothing follows
    bool interrupted = false;       // a signal ended the reading
    std::string error;              // why nothing follows, when the file could not be read
  };
  class Source;

 private:
  bool refill();

  std::unique_ptr<Source> source_;
  Block block_;            // the block text_ is in
  std::string_view text_;  // the bytes of block_ (or the whole text) not yet handed out
  std::string carry_;      // a line that began in a block before
  bool carryHandedOut_ = false;
  bool atEnd_ = false;
  bool tooLong_ = false;
  bool interrupted_ = false;
  std::string error_;
};

}  // namespace host
