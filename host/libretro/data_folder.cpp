/*
 * Builds the list of places to look, then takes the first that is a directory; with none, the
 * embedded files become the folder.
 */
#include "host/libretro/data_folder.h"

#include <system_error>

#include "host/libretro/embedded_data.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "splitshot";

}  // namespace

std::vector<fs::path> DataFolderCandidates(const fs::path& core, const fs::path& systemDir) {
  std::vector<fs::path> candidates;
  if (!core.empty()) candidates.push_back(core.parent_path() / kFolderName);
  if (!systemDir.empty()) candidates.push_back(systemDir / kFolderName);
  return candidates;
}

DataFolder DataFolder::Find(const std::vector<fs::path>& candidates) {
  // With an error code passed, a path that cannot be examined counts as no directory instead of
  // throwing.
  std::error_code ec;
  for (const fs::path& c : candidates) {
    if (fs::is_directory(c, ec)) return DataFolder(pc::DosFolder(c));
  }
  return DataFolder(pc::DosFolder(EmbeddedDataFiles()));
}

}  // namespace host
