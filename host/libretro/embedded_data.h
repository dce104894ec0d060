// The data folder's files built into the core, for a frontend that has no data folder to offer.
#pragma once

#include <span>

namespace host {

struct EmbeddedFile {
  const char* name;
  std::span<const unsigned char> bytes;
};

std::span<const EmbeddedFile> EmbeddedDataFiles();

}  // namespace host
