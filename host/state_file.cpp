/*
 * Reads and writes whole state files, and catches the states of wanted frames while a run goes on.
 * frameBegan opens a wanted frame, each retrace inside it replaces the held state, and frameClosed
 * writes the held one or leaves the frame pending for programEnded. Without setStates, retrace and
 * programEnded do nothing. report belongs after programEnded, since it counts an entry not yet
 * tried as a frame that never came.
 */
#include "host/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/files/file_errors.h"
#include "host/files/output_file.h"

namespace host {

std::optional<prog::StateBytes> ReadStateFile(const std::filesystem::path& file,
                                              std::string& error) {
  std::error_code ec;
  // With an error_code this does not throw: a missing file gives false here, and open then
  // supplies the reason.
  if (std::filesystem::is_directory(file, ec)) {
    error = "cannot read " + file.string() + ": it is a folder";
    return std::nullopt;
  }
  // POSIX calls, not a stream: the page's build has no room for the streams library.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = CannotOpenText("cannot read", file, errno);
    return std::nullopt;
  }
  prog::StateBytes bytes(prog::kMaxStateSize + 1);
  std::size_t got = 0;
  // A read may return fewer bytes than asked for, so this goes on until the end of the file or a
  // full buffer.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept before close, which may change errno.
      const int code = errno;
      ::close(fd);
      error = CannotOpenText("cannot read", file, code);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

bool WriteStateFile(const std::filesystem::path& file, const prog::StateBytes& bytes,
                    std::string& error) {
  OutputFile out;
  if (out.open(file) && out.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()}) &&
      out.place() && out.close()) {
    return true;
  }
  out.remove();
  error = out.error();
  return false;
}

StateCapture::StateCapture(std::vector<ScreenAt> states, OutputFailures* failures)
    : wanted_(std::move(states)), failures_(failures), written_(wanted_.size(), false) {}

void StateCapture::retrace(std::int64_t, const pc::Monitor&) {
  if (!open_ || !states_) return;
  std::string error;
  // A failed take also clears the state of an earlier retrace, so the frame then closes without
  // one.
  latest_ = take(error);
  if (!latest_ && failures_) failures_->add("--save-state: " + error);
}

void StateCapture::frameBegan(std::int64_t frame) {
  open_ = false;
  latest_.reset();
  for (const ScreenAt& s : wanted_) open_ = open_ || s.frame == frame;
}

void StateCapture::frameClosed(std::int64_t frame, bool completed) {
  if (!open_) return;
  open_ = false;
  if (completed && latest_) {
    write(frame, *latest_);
  } else {
    // Zero stands for no pending frame, which is what programEnded tests.
    pending_ = frame;
  }
  latest_.reset();
}

void StateCapture::programEnded() {
  if (!pending_ || !states_) return;
  std::string error;
  if (const auto bytes = take(error)) {
    write(pending_, *bytes);
  } else if (failures_) {
    failures_->add("--save-state: " + error);
  }
  pending_ = 0;
}

std::optional<prog::StateBytes> StateCapture::take(std::string& error) const {
  // Both callers check states_ before they come here.
  if (!hostPart_) return states_->take(error);
  const std::vector<std::uint8_t> part = hostPart_();
  return states_->take(error, part);
}

void StateCapture::write(std::int64_t frame, const prog::StateBytes& bytes) {
  for (std::size_t i = 0; i < wanted_.size(); ++i) {
    if (wanted_[i].frame != frame || written_[i]) continue;
    // Marked before the attempt, so that a failed file reaches report through failed_ and is not
    // also listed as a frame that never came.
    written_[i] = true;
    std::string error;
    if (!WriteStateFile(wanted_[i].file, bytes, error)) {
      failed_ = true;
      if (failures_) failures_->add("--save-state " + std::to_string(frame) + ": " + error);
    }
  }
}

bool StateCapture::report() const {
  bool ok = !failed_;
  for (std::size_t i = 0; i < wanted_.size(); ++i) {
    if (written_[i]) continue;
    ok = false;
    std::fprintf(stderr,
                 "splitshot: --save-state %lld: the run ended before that frame; %s not written\n",
                 static_cast<long long>(wanted_[i].frame), wanted_[i].file.string().c_str());
  }
  return ok;
}

}  // namespace host
