#include "host/sdl/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "png/indexed_png.h"
#include "host/sdl/text_screen.h"

namespace host {

namespace {

constexpr int kShotWidth = 1600;
constexpr int kShotHeight = 1200;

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
                                                    const ShownScreen& screen, std::string& error) {
  auto path = ClaimName(folder, error);
  if (!path) return std::nullopt;
  bool ok;
  if (screen.graphics) {
    ok = png::WriteIndexedPng(*path, ShownScreen::kWidth, ShownScreen::kHeight, screen.pixels,
                         png::PaletteTo8Bit(screen.palette), kShotWidth / ShownScreen::kWidth,
                         kShotHeight / ShownScreen::kHeight, &error);
  } else {
    // The text screen's 640 x 400 pixels, each 2.5 wide (2 and 3 in turn) and 3 tall.
    std::vector<std::uint8_t> text(kTextWidth * kTextHeight);
    DrawTextScreen(screen.text, text);
    std::vector<std::uint8_t> shot(kShotWidth * kShotHeight);
    for (int y = 0; y < kShotHeight; ++y) {
      const std::uint8_t* from = &text[y * kTextHeight / kShotHeight * kTextWidth];
      for (int x = 0; x < kShotWidth; ++x)
        shot[y * kShotWidth + x] = from[x * kTextWidth / kShotWidth];
    }
    ok = png::WriteIndexedPng(*path, kShotWidth, kShotHeight, shot, png::PaletteTo8Bit(pc::DefaultPalette()),
                         1, 1, &error);
  }
  if (!ok) {
    std::filesystem::remove(*path);
    return std::nullopt;
  }
  return path;
}

}  // namespace host
