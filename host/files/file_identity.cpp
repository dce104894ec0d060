#include "host/files/file_identity.h"

#include <sys/stat.h>

#include <system_error>

namespace host {

namespace fs = std::filesystem;

FileIdentity IdentifyFile(const fs::path& file) {
  FileIdentity id;
  std::error_code ec;
  // Absolute first: a name not taken yet is then spelt one way however it was given
  // ("out.jsonl", "./out.jsonl", "sub/../out.jsonl").
  id.resolved = fs::weakly_canonical(fs::absolute(file, ec), ec);
  if (ec) id.resolved = fs::absolute(file, ec).lexically_normal();
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    id.exists = true;
    id.device = info.st_dev;
    id.inode = info.st_ino;
  }
  return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  return a.resolved == b.resolved;
}

std::optional<std::string> CheckOutputs(const std::vector<NamedFile>& inputs,
                                        const fs::path& dataFolder,
                                        const std::vector<NamedFile>& outputs) {
  // Nothing written, nothing to compare: the usual run reads its files and writes none.
  if (outputs.empty()) return std::nullopt;
  std::vector<FileIdentity> inputIds;
  inputIds.reserve(inputs.size());
  for (const NamedFile& in : inputs) inputIds.push_back(IdentifyFile(in.path));
  // The data folder's own files: the program reads any of them.
  std::vector<FileIdentity> dataFiles;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dataFolder, ec)) {
    if (entry.is_regular_file(ec)) dataFiles.push_back(IdentifyFile(entry.path()));
  }
  std::vector<FileIdentity> outputIds;
  for (const NamedFile& out : outputs) {
    const FileIdentity id = IdentifyFile(out.path);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (SameFile(id, inputIds[i])) {
        return out.option + ": is the same file as " + inputs[i].option + ", which the run reads";
      }
    }
    for (std::size_t i = 0; i < outputIds.size(); ++i) {
      if (SameFile(id, outputIds[i])) {
        return out.option + ": is the same file as " + outputs[i].option;
      }
    }
    for (const FileIdentity& data : dataFiles) {
      if (id.exists && SameFile(id, data)) {
        return out.option + ": would replace " + id.resolved.filename().string() +
               " of the data folder " + dataFolder.string() + ", which the program reads";
      }
    }
    outputIds.push_back(id);
  }
  return std::nullopt;
}

}  // namespace host
