// The window's picture scaled on the CPU at --scale 3 (960 x 720, the play-field at 4:3): the
// whole of it, as after a resize, and the rows a game frame typically changes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/sdl/layout.h"
#include "host/sdl/sharp_scale.h"

namespace {

constexpr host::Size kSource{320, 200};
constexpr host::Size kArea{960, 720};

std::vector<std::uint8_t> Picture() {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSource.w * kSource.h));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>((i / 7 + i / 320 / 5) % 16);
  }
  return pixels;
}

std::array<std::uint32_t, 256> Colors() {
  std::array<std::uint32_t, 256> colors{};
  for (std::uint32_t i = 0; i < 256; ++i) colors[i] = 0xFF000000u | (i * 0x010305u);
  return colors;
}

void Scale(benchmark::State& state, int changedRows) {
  const auto pixels = Picture();
  const auto colors = Colors();
  const host::PictureLayout layout =
      host::LayOut(kSource, host::DisplayShape(kSource, true), kArea, {true, false});
  const host::ScaleTaps taps(kSource, layout);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(kArea.w * kArea.h));
  std::vector<bool> changed(static_cast<std::size_t>(kSource.h), false);
  for (int y = 0; y < changedRows; ++y)
    changed[static_cast<std::size_t>(y * kSource.h / changedRows)] = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(host::SharpScale(pixels.data(), taps, colors, kArea, out.data(),
                                              kArea.w,
                                              changedRows < kSource.h ? &changed : nullptr));
    benchmark::ClobberMemory();
  }
}

void BM_SharpScaleWhole(benchmark::State& state) {
  Scale(state, kSource.h);
}
BENCHMARK(BM_SharpScaleWhole);

// The balls, the player and the harpoon: about a fifth of the rows.
void BM_SharpScaleFrame(benchmark::State& state) {
  Scale(state, 40);
}
BENCHMARK(BM_SharpScaleFrame);

}  // namespace
