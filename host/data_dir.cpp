/*
 * Settles which folder a run uses: one given by option is taken or refused with no fallback, and
 * otherwise the first candidate that exists as a folder wins.
 */
#include "host/data_dir.h"

#include <system_error>

namespace host {

namespace fs = std::filesystem;

std::vector<fs::path> DataDirCandidates(const fs::path& executable) {
  if (executable.empty()) return {};
  const fs::path dir = executable.parent_path();
  // Normalised as text, without touching the disk: /usr/games/splitshot gives
  // /usr/share/games/splitshot.
  return {dir / "data", (dir / ".." / "share" / "games" / "splitshot").lexically_normal()};
}

std::optional<fs::path> FindDataDir(const std::optional<fs::path>& dirOption,
                                    const fs::path& executable, std::string& error) {
  std::error_code ec;
  if (dirOption) {
    if (!fs::is_directory(*dirOption, ec)) {
      error = "--dir " + dirOption->string() +
              (fs::exists(*dirOption, ec) ? ": is not a folder" : ": no such folder");
      return std::nullopt;
    }
    return *dirOption;
  }
  const auto candidates = DataDirCandidates(executable);
  for (const fs::path& c : candidates) {
    if (fs::is_directory(c, ec)) return c;
  }
  error = "the data folder was not found";
  // The list is either empty (executable unknown) or holds exactly two entries, so both indexes
  // are valid here.
  if (!candidates.empty()) {
    error += " (looked in " + candidates[0].string() + " and " + candidates[1].string() + ")";
  }
  error += "; name one with --dir";
  return std::nullopt;
}

}  // namespace host
