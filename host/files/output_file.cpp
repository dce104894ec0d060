#include "host/files/output_file.h"

#include <cerrno>
#include <charconv>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "host/files/file_errors.h"
#include "host/files/output_file_system.h"

namespace host {

namespace fs = std::filesystem;

namespace sys = output_system;

namespace {

void RemoveLeftovers(const fs::path& folder);

}  // namespace

OutputFile::~OutputFile() {
  if (!placed_) {
    remove();
  } else if (fd_ >= 0) {
    sys::CloseFile(fd_);
  }
}

bool OutputFile::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

bool OutputFile::failErrno(std::string_view doing, int code) {
  return fail(CannotOpenText(doing, target_, code));
}

bool OutputFile::open(const fs::path& target) {
  target_ = target;
  if (const auto own = sys::OwnDescriptor(target)) {
    // One of the program's own descriptors (the shell's `>> log` behind /dev/stdout): written
    // where it stands, with its offset and its appending, as the shell opened it.
    fd_ = sys::DuplicateDescriptor(*own);
    if (fd_ < 0) return failErrno("cannot write", errno);
    placed_ = true;
    return true;
  }
  std::error_code ec;
  // Absolute first: a name not taken yet is then spelt one way however it was given.
  resolved_ = fs::weakly_canonical(fs::absolute(target, ec), ec);
  if (ec) resolved_ = fs::absolute(target, ec).lexically_normal();
  // A second name that a killed run left would make the file look hard-linked.
  RemoveLeftovers(resolved_.parent_path());
  const sys::Target t = sys::LookAt(resolved_);
  if (t.folder) return fail("cannot write " + target.string() + ": it is a folder");
  if (t.exists && !t.regular) {
    // A device, a pipe, a terminal; or a file behind /proc, which the shell would truncate.
    fd_ = sys::OpenInPlace(resolved_, false);
    if (fd_ < 0) return failErrno("cannot write", errno);
    placed_ = true;
    return true;
  }
  if (sys::WrittenInPlace(resolved_)) {
    fd_ = sys::OpenInPlace(resolved_, true);
    if (fd_ < 0) return failErrno("cannot write", errno);
    placed_ = true;
    return true;
  }
  if (t.exists && !t.writable) return failErrno("cannot write", EACCES);
  // Another user's file in a folder such as /tmp: the shell would write it in place, but a new
  // file cannot take its name.
  if (t.exists && !t.replaceable) return failErrno("cannot write", EPERM);
  if (t.exists && t.links > 1) {
    return fail("cannot write " + target.string() + ": it has " + std::to_string(t.links) +
                " names (hard links), and a new file under this one would part them: remove "
                "it first, or name another file");
  }
  replaced_ = t.exists;
  // The new file gets the mode of the file it replaces, or the mode a new file would.
  fd_ = sys::CreateNewFile(resolved_.parent_path(), t.exists ? t.mode : 0, temporary_);
  if (fd_ < 0) return failErrno("cannot write", errno);
  unnamed_ = temporary_.empty();
  seekable_ = true;
  return true;
}

bool OutputFile::write(std::string_view data, std::size_t& written) {
  written = 0;
  if (fd_ < 0 || failed()) return false;
  while (written < data.size()) {
    const int n = sys::WriteSome(fd_, data.data() + written, data.size() - written);
    if (n <= 0) {
      size_ += written;
      return failErrno("cannot write", n < 0 ? errno : ENOSPC);
    }
    written += static_cast<std::size_t>(n);
  }
  size_ += written;
  return true;
}

bool OutputFile::writeAt(std::uint64_t offset, std::string_view data) {
  if (fd_ < 0 || failed() || !seekable_) return false;
  std::size_t done = 0;
  while (done < data.size()) {
    const int n = sys::WriteSomeAt(fd_, data.data() + done, data.size() - done, offset + done);
    if (n <= 0) return failErrno("cannot write", n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::truncate(std::uint64_t size) {
  if (fd_ < 0 || !seekable_) return false;
  if (!sys::CutTo(fd_, size)) return failErrno("cannot write", errno);
  size_ = size;
  return true;
}

bool OutputFile::place() {
  OutputFile* const one[] = {this};
  return Place(one);
}

bool OutputFile::close() {
  if (fd_ < 0) return !failed();
  const int fd = fd_;
  fd_ = -1;
  if (!sys::CloseFile(fd)) return failErrno("cannot write", errno);
  return !failed();
}

void OutputFile::remove() {
  if (!placed_) {
    if (!temporary_.empty()) sys::Unlink(temporary_);
  } else if (seekable_ && !replaced_ && fd_ >= 0 && sys::StillHolds(resolved_, fd_)) {
    // Only while the name still holds this file: another run may have written its own since.
    sys::Unlink(resolved_);
  }
  if (fd_ >= 0) {
    sys::CloseFile(fd_);
    fd_ = -1;
  }
  temporary_.clear();
}

bool Place(std::span<OutputFile* const> files) {
  struct Step {
    OutputFile* file;
    fs::path backup;  // a second name of the file it replaces, until all are placed
    bool moved = false;
  };
  std::vector<Step> steps;
  for (OutputFile* f : files) {
    if (!f->placed_) steps.push_back({f, {}, false});
  }
  const auto giveUp = [&](OutputFile* culprit, int code) {
    if (culprit) culprit->failErrno("cannot write", code);
    // Back to what was there, the last placed first.
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
      if (s->moved) {
        if (!s->backup.empty()) {
          sys::Rename(s->backup, s->file->resolved_);
          s->backup.clear();
        } else {
          sys::Unlink(s->file->resolved_);
        }
        s->file->placed_ = false;
      }
      if (!s->backup.empty()) sys::Unlink(s->backup);
      // The others are not written either, for the same reason.
      s->file->fail(culprit ? culprit->error_ : "cannot write " + s->file->target_.string());
      s->file->remove();
    }
    return false;
  };
  // One file alone needs nothing to be put back; a new file where the name is free takes it in
  // one step, leaving nothing beside it whenever the run is killed.
  const bool alone = steps.size() == 1;
  for (Step& s : steps) {
    OutputFile& f = *s.file;
    if (f.failed()) return giveUp(&f, 0);
    if (f.unnamed_ && !f.replaced_ && f.fd_ >= 0 && sys::LinkAs(f.fd_, f.resolved_)) {
      f.unnamed_ = false;
      s.moved = true;
      f.placed_ = true;
      continue;
    }
    if (f.unnamed_ &&
        (f.fd_ < 0 || !sys::NameNewFile(f.fd_, f.resolved_.parent_path(), f.temporary_))) {
      return giveUp(&f, f.fd_ < 0 ? EBADF : errno);
    }
    f.unnamed_ = false;
    if (f.replaced_ && !alone && !sys::LinkBackup(f.resolved_, s.backup)) {
      // The file the name holds cannot be kept aside: it could not be put back either.
      return giveUp(&f, errno);
    }
  }
  for (Step& s : steps) {
    if (s.moved) continue;
    if (!sys::Rename(s.file->temporary_, s.file->resolved_)) return giveUp(s.file, errno);
    s.moved = true;
    s.file->temporary_.clear();
    s.file->placed_ = true;
  }
  for (Step& s : steps) {
    if (!s.backup.empty()) sys::Unlink(s.backup);
  }
  return true;
}

std::string output_system::NewHiddenName() {
  static std::minstd_rand random(std::random_device{}() ^ static_cast<unsigned>(sys::ProcessId()));
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = ".splitshot-" + std::to_string(sys::ProcessId()) + "-";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

namespace {

// A hidden file ".splitshot-PID-XXXXXX" whose process is gone was left by a run killed while it
// placed its outputs: a second name of a file that has its own, or a new file that never took
// its name. Either way nothing needs it.
void RemoveLeftovers(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".splitshot-")) continue;
    int pid = 0;
    const char* first = name.data() + 11;
    const auto [end, why] = std::from_chars(first, name.data() + name.size(), pid);
    if (why != std::errc() || end == first || *end != '-' || pid <= 0 || pid == sys::ProcessId()) {
      continue;
    }
    if (sys::ProcessEnded(pid)) sys::Unlink(entry.path());
  }
}

}  // namespace

}  // namespace host
