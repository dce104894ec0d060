// The folder the program runs in under a libretro frontend: a folder named "splitshot" beside the
// core or in the frontend's system directory, else the data built into the core, which the
// program reads from the core's memory.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/dos_folder.h"

namespace host {

// Where a data folder is looked for, in order; either path may be empty (not known).
std::vector<std::filesystem::path> DataFolderCandidates(const std::filesystem::path& core,
                                                        const std::filesystem::path& systemDir);

class DataFolder {
 public:
  // The first candidate that is a folder, or the built-in files.
  static DataFolder Find(const std::vector<std::filesystem::path>& candidates);

  bool builtIn() const { return folder_.inMemory(); }
  // The host folder, when not built in.
  const std::filesystem::path& path() const { return folder_.host; }
  const pc::DosFolder& folder() const { return folder_; }

 private:
  explicit DataFolder(pc::DosFolder folder) : folder_(std::move(folder)) {}

  pc::DosFolder folder_;
};

}  // namespace host
