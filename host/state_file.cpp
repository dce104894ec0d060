#include "host/state_file.h"

#include <cerrno>
#include <cstdio>

#include "host/files/file_errors.h"
#include "host/files/output_file.h"

namespace host {

std::optional<prog::StateBytes> ReadStateFile(const std::filesystem::path& file,
                                              std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    error = "cannot read " + file.string() + ": it is a folder";
    return std::nullopt;
  }
  // C's files, not iostreams: the page's build would carry the whole of iostreams' locales.
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) {
    error = CannotOpenText("cannot read", file, errno != 0 ? errno : ENOENT);
    return std::nullopt;
  }
  prog::StateBytes bytes(prog::kMaxStateSize + 1);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    error = CannotOpenText("cannot read", file, EIO);
    return std::nullopt;
  }
  bytes.resize(got);
  return bytes;
}

StateCapture::StateCapture(std::vector<ScreenAt> states, OutputFailures* failures)
    : wanted_(std::move(states)), failures_(failures), written_(wanted_.size(), false) {}

void StateCapture::retrace(std::int64_t, const pc::Monitor&) {
  if (!open_ || !states_) return;
  std::string error;
  latest_ = states_->take(error);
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
    pending_ = frame;
  }
  latest_.reset();
}

void StateCapture::programEnded() {
  if (!pending_ || !states_) return;
  std::string error;
  if (const auto bytes = states_->take(error)) {
    write(pending_, *bytes);
  } else if (failures_) {
    failures_->add("--save-state: " + error);
  }
  pending_ = 0;
}

void StateCapture::write(std::int64_t frame, const prog::StateBytes& bytes) {
  for (std::size_t i = 0; i < wanted_.size(); ++i) {
    if (wanted_[i].frame != frame || written_[i]) continue;
    written_[i] = true;
    OutputFile out;
    if (!out.open(wanted_[i].file) ||
        !out.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()}) || !out.close() ||
        !out.place()) {
      out.remove();
      failed_ = true;
      if (failures_) failures_->add("--save-state " + std::to_string(frame) + ": " + out.error());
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
                 static_cast<long long>(wanted_[i].frame), wanted_[i].file.c_str());
  }
  return ok;
}

}  // namespace host
