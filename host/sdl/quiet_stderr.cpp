/*
 * Descriptor 2 itself is pointed at a temporary file, which catches what libraries write, and
 * end() puts it back and replays the program's own lines.
 */
#include "host/sdl/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace host {

QuietStandardError::QuietStandardError() {
  // Text buffered earlier must still reach the real standard error.
  std::fflush(stderr);
  saved_ = ::dup(STDERR_FILENO);
  held_ = std::tmpfile();
  const int to = held_ ? ::fileno(held_) : ::open("/dev/null", O_WRONLY);
  if (saved_ >= 0 && to >= 0) ::dup2(to, STDERR_FILENO);
  if (!held_ && to >= 0) ::close(to);
}

void QuietStandardError::end() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  // Makes a second end(), from the destructor, return at once.
  saved_ = -1;
  if (!held_) return;
  std::rewind(held_);
  char line[1024];
  bool ours = false;  // the line being read began with the program's name
  bool start = true;
  while (std::fgets(line, sizeof line, held_)) {
    // A line over 1023 characters arrives in pieces; later pieces follow the first one's verdict.
    if (start) ours = std::strncmp(line, "splitshot: ", 11) == 0;
    if (ours) std::fputs(line, stderr);
    start = std::strchr(line, '\n') != nullptr;
  }
  static_cast<void>(std::fclose(held_));  // read only
  held_ = nullptr;
}

}  // namespace host
