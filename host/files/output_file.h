// One output file of a run. A regular file, or a name not taken yet, is written under a
// temporary name beside it and given its name by place(), so that what the name held stays
// whole until the new file takes its place, and a run that fails to start leaves it as it was.
// A device or a pipe (/dev/null, /dev/stdout) is written as it is. Every write is checked; the
// first failure is kept as a message that names the file and the reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool open(const std::filesystem::path& target);
  bool isOpen() const { return fd_ >= 0; }
  const std::filesystem::path& target() const { return target_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  // Writes all of `data` at the end; on a failure `written` says how much of it reached the file.
  bool write(std::string_view data, std::size_t& written);
  bool write(std::string_view data) {
    std::size_t written = 0;
    return write(data, written);
  }
  // Bytes written so far.
  std::uint64_t size() const { return size_; }
  // A regular file, so that writeAt and truncate work.
  bool seekable() const { return seekable_; }
  bool writeAt(std::uint64_t offset, std::string_view data);
  // Cuts the file back to `size` bytes and goes on writing there.
  bool truncate(std::uint64_t size);

  // Gives the file its name (the target's file, if there was one, is replaced).
  bool place();
  // Closes the file, checking that everything reached it; the file keeps its place.
  bool close();
  // Closes and deletes the file, whether it was placed or not: an output not written whole.
  void remove();

 private:
  bool fail(std::string_view doing, int code);

  std::filesystem::path target_;    // as the user named it, for messages
  std::filesystem::path resolved_;  // the file a rename replaces: symbolic links followed
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool seekable_ = false;
  bool placed_ = false;
  std::uint64_t size_ = 0;
  std::string error_;
};

}  // namespace host
