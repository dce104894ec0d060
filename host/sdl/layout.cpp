#include "host/sdl/layout.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// The whole multiple of the height that goes with `x` times the width: as near the shape's
// ratio as whole numbers come, 6 for 5 (exactly 4:3 for 320 x 200) and 4 for 3.
int VerticalMultiple(Size source, Size display, int x) {
  const double ratio = static_cast<double>(display.h) * source.w / (display.w * source.h);
  return std::max(1, static_cast<int>(std::lround(x * ratio)));
}

}  // namespace

ScaleOptions ScaleOptionsFor(Size source, bool aspect, bool integerOnly) {
  constexpr Size kPlayField{320, 200};
  return {aspect, integerOnly && (!aspect || source == kPlayField)};
}

Size DisplayShape(Size source, bool aspect) {
  // The 320 x 200 mode filled a 4:3 screen: each pixel 1.2 times as tall as wide.
  if (!aspect) return source;
  return {source.w, source.w * 3 / 4};
}

PictureLayout LayOut(Size source, Size display, Size area, ScaleOptions options) {
  PictureLayout layout;
  if (source.w <= 0 || source.h <= 0 || area.w <= 0 || area.h <= 0) return layout;
  Size shown;
  if (options.integerOnly) {
    // Whole multiples on each axis.
    int best = 1;
    for (int x = 1; x * source.w <= area.w; ++x) {
      if (VerticalMultiple(source, display, x) * source.h <= area.h) best = x;
    }
    const int y = VerticalMultiple(source, display, best);
    shown = {best * source.w, y * source.h};
    layout.prescaled = shown;
  } else {
    // The largest rectangle of the shape that fits.
    if (static_cast<long long>(area.w) * display.h <= static_cast<long long>(area.h) * display.w) {
      shown = {area.w, static_cast<int>(static_cast<long long>(area.w) * display.h / display.w)};
    } else {
      shown = {static_cast<int>(static_cast<long long>(area.h) * display.w / display.h), area.h};
    }
    shown.w = std::max(shown.w, 1);
    shown.h = std::max(shown.h, 1);
    layout.prescaled = {std::max(1, shown.w / source.w) * source.w,
                        std::max(1, shown.h / source.h) * source.h};
  }
  layout.dest = {(area.w - shown.w) / 2, (area.h - shown.h) / 2, shown.w, shown.h};
  return layout;
}

Size WindowSizeAt(Size source, Size display, int scale, bool integerOnly) {
  if (!integerOnly) return {display.w * scale, display.h * scale};
  return {source.w * scale, source.h * VerticalMultiple(source, display, scale)};
}

int InitialScale(Size source, Size display, int scale, Size desktop, bool integerOnly) {
  const int wanted = scale > 0 ? scale : 3;
  if (desktop.w <= 0 || desktop.h <= 0) return wanted;
  for (int s = wanted; s > 1; --s) {
    const Size size = WindowSizeAt(source, display, s, integerOnly);
    if (size.w <= desktop.w && size.h <= desktop.h) return s;
  }
  return 1;
}

Size InitialWindowSize(Size source, Size display, int scale, Size desktop, bool integerOnly) {
  return WindowSizeAt(source, display, InitialScale(source, display, scale, desktop, integerOnly),
                      integerOnly);
}

}  // namespace host
