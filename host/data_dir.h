// The folder the program runs in, its emulated current directory: the one --dir names, else the
// data folder that came with the executable: <exe dir>/data in the build tree, and
// <exe dir>/../share/games/splitshot once installed (/usr/games/splitshot and
// /usr/share/games/splitshot, as a Debian package puts a game).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

// The running executable (executable_path_posix.cpp, _windows.cpp); empty if it cannot be told.
std::filesystem::path ExecutablePath();

// The places looked at for the data folder, in order.
std::vector<std::filesystem::path> DataDirCandidates(const std::filesystem::path& executable);

// The current directory for a run; on failure nothing, and `error` says why in one line.
std::optional<std::filesystem::path> FindDataDir(
    const std::optional<std::filesystem::path>& dirOption, const std::filesystem::path& executable,
    std::string& error);

}  // namespace host
