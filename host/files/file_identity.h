// Which file a name stands for, so that a run can refuse an output that would overwrite one of
// its inputs or another of its outputs: by device and inode where the file exists, by the path
// with its symbolic links resolved where it does not yet.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct FileIdentity {
  bool exists = false;
  unsigned long device = 0, inode = 0;
  std::filesystem::path resolved;
};

FileIdentity IdentifyFile(const std::filesystem::path& file);
bool SameFile(const FileIdentity& a, const FileIdentity& b);

struct NamedFile {
  std::string option;  // as a message names it: "--wav out.wav"
  std::filesystem::path path;
};

// The first output that is the same file as an input or as an output before it, or that would
// replace a file of the data folder, as a message; nothing when all of them are safe to write.
std::optional<std::string> CheckOutputs(const std::vector<NamedFile>& inputs,
                                        const std::filesystem::path& dataFolder,
                                        const std::vector<NamedFile>& outputs);

}  // namespace host
