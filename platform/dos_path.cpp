/*
 * Turns a DOS name into a host path in two steps: the name is split at either slash, then each
 * component is looked up in the folder reached so far. The walk stops with a DOS error code at the
 * first component that fails.
 */
#include "platform/dos_path.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace pc {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char above 127 can be.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The entry of `folder` named `component`, exactly or else ignoring case.
std::filesystem::path FindEntry(const std::filesystem::path& folder, const std::string& component) {
  std::error_code ec;
  std::filesystem::path exact = folder / component;
  // symlink_status does not follow a link, so a dangling one still counts as an entry.
  if (std::filesystem::exists(std::filesystem::symlink_status(exact, ec))) return exact;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (SameIgnoringCase(entry.path().filename().string(), component)) return entry.path();
  }
  return {};
}

}  // namespace

DosLookup ResolveDosName(const std::filesystem::path& currentDirectory, std::string_view name) {
  std::vector<std::string> components;
  std::string part;
  for (char c : name) {
    if (c == '\\' || c == '/') {
      components.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  components.push_back(part);
  if (name.empty() || components.back().empty()) return {{}, 2};
  std::filesystem::path at = currentDirectory;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& c = components[i];
    const bool last = i + 1 == components.size();
    // A leading or doubled separator leaves an empty component, so "\A" ends here with 3.
    if (c.empty() || c == ".." || c.find(':') != std::string::npos || c.find('\0') != std::string::npos) {
      return {{}, 3};
    }
    if (c == ".") continue;
    const std::filesystem::path found = FindEntry(at, c);
    // For "DATA\X.DAT", a missing DATA gives 3 and a missing X.DAT gives 2.
    if (found.empty()) return {{}, last ? 2 : 3};
    std::error_code ec;
    if (!last && !std::filesystem::is_directory(found, ec)) return {{}, 3};
    at = found;
  }
  return {at, 0};
}

}  // namespace pc
