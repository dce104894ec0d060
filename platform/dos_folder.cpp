#include "platform/dos_folder.h"

#include <algorithm>

namespace pc {

namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

const MemoryFile* DosFolder::find(std::string_view dosName) const {
  // ".\NAME" is the same file as "NAME".
  while (dosName.starts_with(".\\") || dosName.starts_with("./")) dosName.remove_prefix(2);
  for (const MemoryFile& file : memory) {
    // Not std::ranges::equal: the page's C++ library has no ranges algorithms yet.
    if (std::equal(file.name.begin(), file.name.end(), dosName.begin(), dosName.end(),
                   [](char a, char b) { return Upper(a) == Upper(b); })) {
      return &file;
    }
  }
  return nullptr;
}

}  // namespace pc
