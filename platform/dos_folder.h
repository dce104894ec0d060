// The emulated current directory: a host folder, or a few files held in memory (such as data
// built into the program that runs it), which DOS opens and reads as it does a folder's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace pc {

struct MemoryFile {
  std::string_view name;  // a DOS name without a path
  std::span<const std::uint8_t> bytes;
};

struct DosFolder {
  // A host folder: anything a path is made from stands for the folder (NOLINT: that is the point).
  DosFolder(std::filesystem::path folder) : host(std::move(folder)) {}  // NOLINT
  DosFolder(const char* folder) : host(folder) {}                       // NOLINT
  DosFolder(const std::string& folder) : host(folder) {}                // NOLINT
  explicit DosFolder(std::span<const MemoryFile> files) : memory(files) {}

  bool inMemory() const { return !memory.empty(); }
  // In memory: the file of that DOS name (matched without regard to case), or null; a name with
  // a drive or a path is not there.
  const MemoryFile* find(std::string_view dosName) const;

  std::filesystem::path host = ".";
  std::span<const MemoryFile> memory;
};

}  // namespace pc
