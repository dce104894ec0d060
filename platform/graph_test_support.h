// Helpers for the graphics library's tests: a library state in the 320 x 200 mode without a
// machine, a scratch folder, what a test reads off the screen, and the smallest balls' sprite.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graph_draw.h"
#include "platform/graph_init.h"
#include "platform/graph_state.h"
#include "platform/vga.h"

namespace pc::bgi::testing {

// The state and screen right after the svga256 driver's mode 0 has been set.
struct Mode0 {
  Mode0() : vga(std::make_unique<Vga>()) {
    state.driver = BgiDriver{"SVGA256", {{320, 200, 256, 5, 6}}};
    state.active = true;
    SetGraphMode(state, *vga, 0);
  }
  std::uint8_t at(int x, int y) const { return vga->window[y * kScreenWidth + x]; }
  GraphState state;
  std::unique_ptr<Vga> vga;
};

// Fills the visible screen with a fixed pseudo-random picture.
inline void Scribble(Vga& vga, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::generate_n(vga.window.begin(), kScreenBytes,
                  [&] { return static_cast<std::uint8_t>(random()); });
}

// The smallest rectangle holding every pixel that differs from `background`.
struct Box {
  int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
  bool empty() const { return right < left; }
  bool operator==(const Box&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "columns " << b.left << ".." << b.right << ", rows " << b.top << ".." << b.bottom;
}
inline Box InkBox(const Vga& vga, std::uint8_t background = 0) {
  Box box;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (vga.window[y * kScreenWidth + x] == background) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// The sprite of the smallest balls as start-up makes it: a circle of radius 4 in colour 5 around
// (10, 10), filled from its centre in the default fill colour, and captured from (6, 7) to
// (15, 13). '.' is colour 0, 'o' colour 5, '#' colour 255.
inline constexpr std::array<std::string_view, 7> kSmallBallDisc = {
    "..ooooo...",  //
    ".o#####o..",  //
    "o#######o.",  //
    "o#######o.",  //
    "o#######o.",  //
    ".o#####o..",  //
    "..ooooo...",
};
// The colour of the disc's pixel at (x, y) of the capture.
inline std::uint8_t SmallBallDiscPixel(int x, int y) {
  const char c = kSmallBallDisc[y][x];
  return c == 'o' ? 5 : c == '#' ? 255 : 0;
}
// The capture as an image: width - 1 and height - 1 as 16-bit words, then the pixels.
inline std::vector<std::uint8_t> SmallBallDiscImage() {
  std::vector<std::uint8_t> image = {9, 0, 6, 0};
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 10; ++x) image.push_back(SmallBallDiscPixel(x, y));
  }
  return image;
}

// A folder of its own for one test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("splitshot-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" +
             std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path path_;
};

// A file of the built data folder.
inline std::vector<std::uint8_t> DataFileBytes(const std::string& name) {
  std::ifstream in(std::filesystem::path(SPLITSHOT_DATA_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace pc::bgi::testing
