#include "host/sdl/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "png/indexed_png.h"

namespace host {

namespace {

// Each pixel as a block of whole pixels, near the shape it had on the 4:3 monitor: 5 x 6 for
// the graphics mode (1600 x 1200), 3 x 4 for the text mode (2160 x 1600).
struct Blocks {
  int x, y;
};
constexpr Blocks BlocksFor(pc::MonitorPicture::Mode mode) {
  return mode == pc::MonitorPicture::Mode::Graphics ? Blocks{5, 6} : Blocks{3, 4};
}

// Claims the first free name, so that two shots, even from two windows, never share one.
std::optional<std::filesystem::path> ClaimName(const std::filesystem::path& folder,
                                               std::string& error) {
  for (int n = 1; n < 1000000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "splitshot-%04d.png", n);
    const auto path = folder / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
      ::close(fd);
      // cppcheck-suppress returnDanglingLifetime ; the path owns a copy of the name
      return path;
    }
    if (const int code = errno; code != EEXIST) {
      error = path.string() + ": " + std::generic_category().message(code);
      return std::nullopt;
    }
  }
  error = folder.string() + ": no free screenshot name";
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> SaveScreenshot(const std::filesystem::path& folder,
                                                    const pc::MonitorPicture& picture,
                                                    std::string& error) {
  auto path = ClaimName(folder, error);
  if (!path) return std::nullopt;
  const Blocks blocks = BlocksFor(picture.mode);
  const bool ok = png::WriteIndexedPng(*path, picture.width, picture.height, picture.pixels,
                                       picture.palette, blocks.x, blocks.y, &error);
  if (!ok) {
    std::filesystem::remove(*path);
    return std::nullopt;
  }
  return path;
}

}  // namespace host
