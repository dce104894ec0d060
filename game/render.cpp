#include "game/render.h"

#include <algorithm>

#include "game/state.h"
#include "platform/graph.h"
#include "platform/pc.h"
#include "platform/row_moves.h"

namespace prog {

namespace {

constexpr int kScreenWidth = 320;
constexpr std::uint32_t kWindowMask = 0xFFFF;  // the window is 65,536 bytes

struct SpriteSize {
  int width;
  int height;
};

SpriteSize SizeOf(std::span<const std::uint8_t> image) {
  const auto byte = [&](std::size_t i) { return i < image.size() ? image[i] : std::uint8_t{0}; };
  return {byte(0) + 1, byte(2) + 1};
}

std::uint32_t StartOffset(std::int16_t x, std::int16_t y) {
  return static_cast<std::uint32_t>(y * kScreenWidth + x) & kWindowMask;
}

// Writes `count` bytes from `source` (zeros when null) to the window from `offset` on, going on
// at offset 0 past the window's end.
void WriteRow(std::uint8_t* window, std::uint32_t offset, const std::uint8_t* source, int count) {
  while (count > 0) {
    const int run = std::min<int>(count, static_cast<int>(pc::kVideoWindowSize - offset));
    if (source) {
      pc::CopyRow(window + offset, source, run);
      source += run;
    } else {
      pc::FillRow(window + offset, 0, run);
    }
    count -= run;
    offset = (offset + run) & kWindowMask;
  }
}

// Whether every row of a sprite of `size` from `rowStart` on lies inside the window, so that no
// row wraps past its end to offset 0.
bool FitsUnwrapped(std::uint32_t rowStart, SpriteSize size) {
  return rowStart + static_cast<std::uint32_t>((size.height - 1) * kScreenWidth + size.width) <=
         pc::kVideoWindowSize;
}

}  // namespace

void WaitRetrace() {
  pc::WaitRetraceBit(true);
}

void DrawSprite(std::int16_t x, std::int16_t y, std::span<const std::uint8_t> image) {
  const SpriteSize size = SizeOf(image);
  std::uint8_t* window = pc::VideoWindow();
  std::uint32_t rowStart = StartOffset(x, y);
  const auto area = static_cast<std::size_t>(size.width) * size.height;
  if (image.size() >= 4 + area && FitsUnwrapped(rowStart, size)) {
    const std::uint8_t* source = image.data() + 4;
    for (int row = 0; row < size.height; ++row, source += size.width) {
      pc::CopyRow(window + rowStart + row * kScreenWidth, source, size.width);
    }
    return;
  }
  // The header can describe more pixels than the buffer holds (a picture file that does not
  // match its buffer): the original would copy whatever follows the buffer in memory; here the
  // pixels past the buffer's end are drawn as 0.
  const std::span<const std::uint8_t> pixels = image.size() > 4 ? image.subspan(4) : image.first(0);
  std::size_t next = 0;
  for (int row = 0; row < size.height; ++row) {
    const int held = static_cast<int>(
        std::min<std::size_t>(size.width, next < pixels.size() ? pixels.size() - next : 0));
    if (held > 0) WriteRow(window, rowStart, pixels.data() + next, held);
    WriteRow(window, (rowStart + held) & kWindowMask, nullptr, size.width - held);
    next += size.width;
    rowStart = (rowStart + kScreenWidth) & kWindowMask;
  }
}

void EraseSprite(std::int16_t x, std::int16_t y, std::span<const std::uint8_t> image) {
  const SpriteSize size = SizeOf(image);
  std::uint8_t* window = pc::VideoWindow();
  std::uint32_t rowStart = StartOffset(x, y);
  if (FitsUnwrapped(rowStart, size)) {
    for (int row = 0; row < size.height; ++row) {
      pc::FillRow(window + rowStart + row * kScreenWidth, 0, size.width);
    }
    return;
  }
  for (int row = 0; row < size.height; ++row) {
    WriteRow(window, rowStart, nullptr, size.width);
    rowStart = (rowStart + kScreenWidth) & kWindowMask;
  }
}

void RenderFrame() {
  // The library's settings do not touch the sprite copies, which write video memory directly.
  graph::SetWriteMode(graph::XorPut);
  graph::SetColor(1);

  DrawSprite(playerX, 160, playerImage);
  if (shieldActive) DrawSprite(Low16(playerX - 5), 160, shieldImage);
  if (harpoonActive) DrawSprite(harpoonX, harpoonY, harpoonImage);
  ForEachSlot(1, kBallSlots, [] {
    const Ball& ball = balls[ballIndex];
    if (ball.active) DrawSprite(Low16(Round(ball.x)), Low16(Round(ball.y)), ball.image);
  });

  // Shown for at least the whole display period between two retraces. A retrace already under
  // way counts as the first. The original polls port 3DAh for the end of each retrace; the
  // platform's wait blocks until the same moment instead of spinning.
  WaitRetrace();
  pc::WaitRetraceBit(false);
  WaitRetrace();
  pc::WaitRetraceBit(false);

  EraseSprite(playerX, 160, playerImage);
  if (shieldActive) EraseSprite(Low16(playerX - 5), 160, shieldImage);
  if (harpoonActive) EraseSprite(harpoonX, harpoonY, harpoonImage);
  ForEachSlot(1, kBallSlots, [] {
    const Ball& ball = balls[ballIndex];
    if (ball.active) EraseSprite(Low16(Round(ball.x)), Low16(Round(ball.y)), ball.image);
  });
}

}  // namespace prog
