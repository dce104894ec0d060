/*
 * Shows the program's screen in an SDL window. Open() makes the window and a renderer and hands
 * both to the object, which destroys them at its end. show() turns a screen of palette indices
 * into ARGB texels in `source_`, then calls redraw(), which fits that texture into the window and
 * presents it. Because `source_` outlives the call, redraw() can repeat the last picture without a
 * new screen, as toggleFullscreen() does.
 */
#include "host/sdl_video.h"

#include <array>
#include <cstring>

#include "host/sdl_text_screen.h"

namespace host {

// Returns null with SDL's message in `error` when no window or renderer can be made; a window
// without a renderer is destroyed first.
std::unique_ptr<Video> Video::Open(const VideoSettings& settings, std::string& error) {
  const Size shape = DisplayShape({ShownScreen::kWidth, ShownScreen::kHeight}, settings.aspect);
  SDL_Rect usable{};
  Size desktop;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) desktop = {usable.w, usable.h};
  const Size size = InitialWindowSize(shape, settings.scale.value_or(0), desktop);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow("splitshot", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
  if (!window) {
    error = SDL_GetError();
    return nullptr;
  }
  // With vsync, so that a picture is never shown half drawn; without acceleration, in software.
  SDL_Renderer* renderer = SDL_CreateRenderer(
      window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  // Each fallback asks for less: first acceleration and vsync are dropped, then render targets
  // too, which redraw() checks for before it uses `scaled_`.
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) {
    error = SDL_GetError();
    SDL_DestroyWindow(window);
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, ShownScreen::kWidth / 2, ShownScreen::kHeight / 2);
  if (settings.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  return std::unique_ptr<Video>(new Video(settings, window, renderer));
}

Video::Video(const VideoSettings& settings, SDL_Window* window, SDL_Renderer* renderer)
    : settings_(settings), window_(window), renderer_(renderer) {
  redraw();
}

Video::~Video() {
  // Textures belong to the renderer, and destroying it frees them, so they must go first.
  if (scaled_) SDL_DestroyTexture(scaled_);
  if (source_) SDL_DestroyTexture(source_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

std::string Video::rendererName() const {
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  return info.name ? info.name : "?";
}

// Keeps the texture while the size matches. Access and scale mode are not compared, so a given
// texture must be requested with the same ones each time. After a failure `have` is reset and the
// next call tries again.
bool Video::ensureTexture(SDL_Texture*& texture, Size& have, Size want, int access,
                          SDL_ScaleMode mode) {
  if (texture && have == want) return true;
  if (texture) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, want.w, want.h);
  have = texture ? want : Size{};
  if (texture) SDL_SetTextureScaleMode(texture, mode);
  return texture != nullptr;
}

void Video::show(const ShownScreen& screen) {
  const std::uint8_t* pixels = screen.pixels.data();
  Size size{ShownScreen::kWidth, ShownScreen::kHeight};
  const pc::Palette* palette = &screen.palette;
  if (!screen.graphics) {
    // Text is drawn to pixels of palette indices first, so both modes share the upload below; it
    // takes the default palette, not the screen's own.
    text_.resize(kTextWidth * kTextHeight);
    DrawTextScreen(screen.text, text_);
    pixels = text_.data();
    size = {kTextWidth, kTextHeight};
    palette = &pc::DefaultPalette();
  }
  if (!ensureTexture(source_, sourceSize_, size, SDL_TEXTUREACCESS_STREAMING,
                     SDL_ScaleModeNearest)) {
    return;
  }
  // The DAC's 6 bits a channel, as the monitor showed them.
  std::array<std::uint32_t, 256> argb;
  for (int i = 0; i < 256; ++i) {
    const pc::DacColor& c = (*palette)[i];
    // Opaque alpha on top, then red, green, blue: 8-bit values 255, 128, 0 give 0xFFFF8000.
    argb[i] = 0xFF000000u | std::uint32_t{pc::DacTo8Bit(c.r)} << 16 |
              std::uint32_t{pc::DacTo8Bit(c.g)} << 8 | pc::DacTo8Bit(c.b);
  }
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(source_, nullptr, &texels, &pitch) != 0) return;
  for (int y = 0; y < size.h; ++y) {
    // `pitch` counts bytes and may exceed four times the width, so the row is found in bytes
    // before the cast.
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) + y * pitch);
    const std::uint8_t* from = pixels + y * size.w;
    for (int x = 0; x < size.w; ++x) row[x] = argb[from[x]];
  }
  SDL_UnlockTexture(source_);
  haveScreen_ = true;
  redraw();
}

void Video::redraw() {
  Size area;
  // Measured in pixels, which on a high-DPI display can outnumber the window's own units.
  SDL_GetRendererOutputSize(renderer_, &area.w, &area.h);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (haveScreen_ && area.w > 0 && area.h > 0) {
    const PictureLayout layout = LayOut(sourceSize_, DisplayShape(sourceSize_, settings_.aspect),
                                        area, {settings_.aspect, settings_.integerOnly});
    const SDL_Rect dest{layout.dest.x, layout.dest.y, layout.dest.w, layout.dest.h};
    SDL_Texture* picture = source_;  // nearest neighbour, for a picture drawn at whole multiples
    // If a 320x200 source is to fill 1000x625 with a prescaled size of 960x600, it is copied at
    // three times its size into `scaled_`, then stretched by about 1.04 with linear filtering.
    // Equal sizes, or no usable target, draw `source_` directly.
    if (layout.prescaled != Size{dest.w, dest.h} && SDL_RenderTargetSupported(renderer_) &&
        ensureTexture(scaled_, scaledSize_, layout.prescaled, SDL_TEXTUREACCESS_TARGET,
                      SDL_ScaleModeLinear)) {
      // Whole pixels first, then the fraction that is left smoothed, over one pixel's edge.
      SDL_SetRenderTarget(renderer_, scaled_);
      SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      picture = scaled_;
    }
    SDL_RenderCopy(renderer_, picture, nullptr, &dest);
  }
  SDL_RenderPresent(renderer_);
}

void Video::toggleFullscreen() {
  // SDL's desktop fullscreen flag includes this bit, so the test also recognises the mode set here
  // and in Open().
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  redraw();
}

}  // namespace host
