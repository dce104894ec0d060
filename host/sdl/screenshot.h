// F12: the emulated screen saved as an indexed PNG at 1600 x 1200, each pixel 5 wide and 6 tall,
// the shape the 320 x 200 mode had on a 4:3 monitor.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/sdl/window_seam.h"

namespace host {

// Saves the screen under a new name in `folder` (splitshot-0001.png, -0002 and so on, never one
// that exists). Returns the file written, or nothing with `error` set.
std::optional<std::filesystem::path> SaveScreenshot(const std::filesystem::path& folder,
                                                    const ShownScreen& screen, std::string& error);

}  // namespace host
