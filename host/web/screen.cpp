/*
 * Looks up each pixel's palette index and writes it as four opaque RGBA bytes.
 */
#include "host/web/screen.h"

namespace host {

void WebScreen::draw(const pc::MonitorPicture& picture) {
  // Without the flag, a first picture matching the default drawn_ would leave pixels_ empty.
  if (haveDrawn_ && picture.samePicture(drawn_)) return;
  drawn_ = picture;
  haveDrawn_ = true;
  pixels_.resize(picture.pixels.size() * 4);
  std::uint8_t* out = pixels_.data();
  for (const std::uint8_t index : picture.pixels) {
    const pc::Rgb& c = picture.palette[index];
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = 0xFF;
    out += 4;
  }
}

}  // namespace host
