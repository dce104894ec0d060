// F12: the monitor's picture saved as an indexed PNG, each pixel a block of whole pixels of about
// the shape it had on a 4:3 monitor: 1600 x 1200 for the graphics mode, 2160 x 1600 for the
// text mode's 720 x 400.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/monitor_picture.h"

namespace host {

// Saves the screen under a new name in `folder` (splitshot-0001.png, -0002 and so on, never one
// that exists). Returns the file written, or nothing with `error` set.
std::optional<std::filesystem::path> SaveScreenshot(const std::filesystem::path& folder,
                                                    const pc::MonitorPicture& picture,
                                                    std::string& error);

}  // namespace host
