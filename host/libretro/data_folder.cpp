#include "host/libretro/data_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "host/libretro/embedded_data.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "splitshot";

std::string ErrnoText() {
  return std::error_code(errno, std::generic_category()).message();
}

bool WriteWhole(const fs::path& file, std::span<const unsigned char> bytes, std::string& error) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = file.string() + ": " + ErrnoText();
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = file.string() + ": " + ErrnoText();
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    error = file.string() + ": " + ErrnoText();
    return false;
  }
  return true;
}

}  // namespace

std::vector<fs::path> DataFolderCandidates(const fs::path& core, const fs::path& systemDir) {
  std::vector<fs::path> candidates;
  if (!core.empty()) candidates.push_back(core.parent_path() / kFolderName);
  if (!systemDir.empty()) candidates.push_back(systemDir / kFolderName);
  return candidates;
}

std::optional<DataFolder> DataFolder::Find(const std::vector<fs::path>& candidates,
                                           std::string& error) {
  std::error_code ec;
  for (const fs::path& c : candidates) {
    if (fs::is_directory(c, ec)) return DataFolder(c, false);
  }
  std::string pattern = (fs::temp_directory_path(ec) / "splitshot-XXXXXX").string();
  if (ec || ::mkdtemp(pattern.data()) == nullptr) {
    error = "no temporary folder for the built-in data: " + (ec ? ec.message() : ErrnoText());
    return std::nullopt;
  }
  DataFolder folder(pattern, true);
  for (const EmbeddedFile& file : EmbeddedDataFiles()) {
    if (!WriteWhole(folder.path() / file.name, file.bytes, error)) return std::nullopt;
  }
  return folder;
}

DataFolder::DataFolder(DataFolder&& other) noexcept
    : path_(std::move(other.path_)), temporary_(other.temporary_) {
  other.temporary_ = false;
}

DataFolder& DataFolder::operator=(DataFolder&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    temporary_ = other.temporary_;
    other.temporary_ = false;
  }
  return *this;
}

DataFolder::~DataFolder() {
  remove();
}

void DataFolder::remove() {
  if (!temporary_) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  temporary_ = false;
}

}  // namespace host
