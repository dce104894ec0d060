// The data folder's files built into the core, for a frontend that has no data folder to offer.
#pragma once

#include <span>

#include "platform/dos_folder.h"

namespace host {

using EmbeddedFile = pc::MemoryFile;

std::span<const EmbeddedFile> EmbeddedDataFiles();

}  // namespace host
