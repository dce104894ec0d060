// The folder the program runs in under a libretro frontend: a folder named "splitshot" beside the
// core or in the frontend's system directory, else the data built into the core, written to a
// temporary folder of its own for as long as the core runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

// Where a data folder is looked for, in order; either path may be empty (not known).
std::vector<std::filesystem::path> DataFolderCandidates(const std::filesystem::path& core,
                                                        const std::filesystem::path& systemDir);

class DataFolder {
 public:
  // The first candidate that is a folder, or the built-in files in a new temporary folder; on
  // failure nothing, and `error` says why in one line.
  static std::optional<DataFolder> Find(const std::vector<std::filesystem::path>& candidates,
                                        std::string& error);

  DataFolder(DataFolder&& other) noexcept;
  DataFolder& operator=(DataFolder&& other) noexcept;
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;
  ~DataFolder();

  const std::filesystem::path& path() const { return path_; }
  bool builtIn() const { return temporary_; }

 private:
  DataFolder(std::filesystem::path path, bool temporary)
      : path_(std::move(path)), temporary_(temporary) {}
  void remove();

  std::filesystem::path path_;
  bool temporary_ = false;
};

}  // namespace host
