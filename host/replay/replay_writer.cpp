#include "host/replay/replay_writer.h"

#include <cerrno>
#include <system_error>

namespace host {

ReplayWriter::ReplayWriter(const std::filesystem::path& file) : path_(file) {
  file_.reset(std::fopen(file.c_str(), "wb"));
  if (!file_) {
    const int code = errno;  // before the message is built, which may change it
    error_ = "cannot write " + file.string() + ": " + std::generic_category().message(code);
  }
}

void ReplayWriter::header(const ReplayHeader& header) {
  line_.clear();
  AppendHeaderLine(line_, header);
  flushLine();
}

void ReplayWriter::frame(const FrameLine& frame) {
  line_.clear();
  AppendFrameLine(line_, frame);
  flushLine();
}

void ReplayWriter::end(const EndLine& end) {
  line_.clear();
  AppendEndLine(line_, end);
  flushLine();
}

void ReplayWriter::flushLine() {
  if (!file_ || writeFailed_) return;
  if (std::fwrite(line_.data(), 1, line_.size(), file_.get()) != line_.size() ||
      std::fflush(file_.get()) != 0) {
    // Said once; the run goes on without its recording.
    writeFailed_ = true;
    std::fprintf(stderr, "splitshot: writing %s failed: %s\n", path_.c_str(),
                 std::generic_category().message(errno).c_str());
  }
}

}  // namespace host
