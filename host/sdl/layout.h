// Where the emulated picture goes in the window, and how it is scaled there: by whole pixels
// (nearest neighbour) as far as they go, then smoothly for the fraction that is left, so that no
// pixel comes out wider than its neighbours and none is blurred across more than one edge.
#pragma once

namespace host {

struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

struct ScaleOptions {
  bool aspect = true;        // the picture at 4:3, as on the monitor it was made for
  bool integerOnly = false;  // whole multiples of the pixel only, smaller if need be
};

struct PictureLayout {
  Rect dest;       // the picture on the window, the rest black
  Size prescaled;  // the source scaled by whole multiples, the step before the smooth one
};

// The picture (source pixels `source`, shown as if it were `display` pixels: 320 x 240 for the
// 320 x 200 screen at 4:3) placed in a drawable of `area` pixels.
PictureLayout LayOut(Size source, Size display, Size area, ScaleOptions options);

// How a picture of `source` pixels is scaled, with `aspect` (4:3) and `integerOnly` (--integer)
// as the options ask. Whole multiples give the play-field's 320 x 200 its 4:3 exactly (6 down
// for 5 across) and any picture its square pixels; the text screen's 720 x 400 comes near 4:3
// in whole multiples only from 1440 x 1200 up (2 across and 3 down: 1.2:1), and below that
// only as 1.8:1 or 0.9:1, so at 4:3 it is scaled as without --integer.
ScaleOptions ScaleOptionsFor(Size source, bool aspect, bool integerOnly);

// The shape the picture is shown at: the screen's 320 x 200 pixels, 4:3 or square.
Size DisplayShape(Size source, bool aspect);

// The window's size at `scale` times the shown shape. With `integerOnly` the height is that of
// the whole multiples LayOut() chooses at that scale.
Size WindowSizeAt(Size source, Size display, int scale, bool integerOnly);
// The scale the window first opens at: `scale`, or without one (0) 3, made smaller as far as
// needed (down to 1) to fit within `desktop`, the usable area, where that is known.
int InitialScale(Size source, Size display, int scale, Size desktop, bool integerOnly);
// The window's first size: WindowSizeAt the InitialScale.
Size InitialWindowSize(Size source, Size display, int scale, Size desktop, bool integerOnly);

}  // namespace host
