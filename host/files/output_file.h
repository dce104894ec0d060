// One output file of a run, written by the rule the shell's careful tools follow: an output is
// the file the user named.
//
// - A name that leads to a device, a pipe, a terminal or one of the program's own descriptors
//   (/dev/stdout, /dev/fd/N, even when that is a regular file the shell opened) is written in
//   place, from where it stands, never replaced.
// - A regular file that cannot safely be replaced is refused before anything is written: one
//   the user may not write (as the shell's `>` would refuse it), one with other names (hard
//   links, which a new file would part from it).
// - Any other name (a regular file, or a name not taken yet) gets a new file: written without a
//   name (or under a short hidden one) in the same folder, it takes the name by Place(), so that
//   what the name held stays whole until then, a run that fails before it starts leaves every
//   file as it was, and a run killed before then leaves no trace.
//
// Every write is checked; the first failure is kept as a message that names the file and the
// reason. The calls of the file system are in output_file_posix.cpp and output_file_windows.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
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
  // Keeps `message` as the file's failure (the first one stays).
  bool fail(std::string message);

  // Writes all of `data` at the end; on a failure `written` says how much of it reached the file.
  bool write(std::string_view data, std::size_t& written);
  bool write(std::string_view data) {
    std::size_t written = 0;
    return write(data, written);
  }
  // Bytes written so far.
  std::uint64_t size() const { return size_; }
  // A file of the run's own, written from its start, so that writeAt and truncate work (not a
  // file written in place).
  bool seekable() const { return seekable_; }
  bool writeAt(std::uint64_t offset, std::string_view data);
  // Cuts the file back to `size` bytes and goes on writing there.
  bool truncate(std::uint64_t size);

  // Gives the file its name (see Place); true for a file written in place.
  bool place();
  bool placed() const { return placed_; }
  // Closes the file, checking that everything reached it; the file keeps its place.
  bool close();
  // Closes the file and takes back what the run made of it: a file not placed yet is deleted; a
  // placed file that took a name no file had is deleted if the name still holds it; a placed
  // file that replaced one stays (it holds what was written, whole up to its last flush).
  void remove();

 private:
  friend bool Place(std::span<OutputFile* const> files);
  bool failErrno(std::string_view doing, int code);

  std::filesystem::path target_;     // as the user named it, for messages
  std::filesystem::path resolved_;   // the file a rename replaces: symbolic links followed
  std::filesystem::path temporary_;  // the hidden name of a new file, once it has one
  int fd_ = -1;
  bool unnamed_ = false;   // a new file without a name yet
  bool seekable_ = false;  // a new file of the run's own
  bool placed_ = false;
  bool replaced_ = false;  // the name held a file before this one took it
  std::uint64_t size_ = 0;
  std::string error_;
};

// Gives every file of `files` its name, all or none: when one cannot take its name, those that
// took theirs before it are put back (the files they replaced return, exactly as they were), all
// are deleted and failed, and the first failure is the one that could not be placed. A kill
// while it runs may leave a hidden ".splitshot-PID-XXXXXX" file beside a name (never a name
// without a whole file); the next run that places a file in that folder removes it.
bool Place(std::span<OutputFile* const> files);

}  // namespace host
