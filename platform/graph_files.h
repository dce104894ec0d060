// How the graphics library reads its driver and font files: from the emulated current directory
// (a host folder), with a DOS path whose names match whatever their case, read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/dos_folder.h"

namespace pc::bgi {

// The library refuses larger files: its own are a few kilobytes.
inline constexpr std::size_t kMaxDataFileSize = 1 << 20;

struct DataFile {
  enum class Status { Ok, NotFound, TooLarge, ReadFailed };
  Status status = Status::NotFound;
  std::vector<std::uint8_t> bytes;
};

// Reads `name` in the DOS directory `dosPath` (empty: the current directory) below
// `currentDirectory`, each name matched as DOS matches it (see dos_path.h); a folder in memory
// has no directories below it.
DataFile ReadDataFile(const DosFolder& currentDirectory, std::string_view dosPath,
                      std::string_view name, std::size_t limit = kMaxDataFileSize);

}  // namespace pc::bgi
