// DOS file names in the emulated current directory, which is a host folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace pc {

struct DosLookup {
  std::filesystem::path path;  // the host path, when found
  int error = 0;               // 0 found, 2 file not found, 3 path not found
};

// Looks `name` up below `currentDirectory`. DOS names are case-insensitive, so a component that
// is not there as written is matched without regard to case. Names cannot leave the folder:
// a drive, a root or ".." gives "path not found".
DosLookup ResolveDosName(const std::filesystem::path& currentDirectory, std::string_view name);

}  // namespace pc
