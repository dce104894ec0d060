#include "host/sdl/video.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/sdl/sharp_scale.h"
#include "host/sdl/software_gl.h"
#include "host/sdl/window_manager.h"

namespace host {

namespace {

// The window's first shape and its smallest size come from the graphics mode's picture.
constexpr int kWidth = pc::MonitorPicture::kGraphicsWidth;
constexpr int kHeight = pc::MonitorPicture::kGraphicsHeight;

// A renderer that runs on the CPU anyway: an emulated graphics processor costs far more than
// scaling the picture directly into the window.
bool RendersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (!name) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (std::strstr(name, soft)) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<Video> Video::Open(const VideoSettings& settings, std::string& error) {
  const Size shape = DisplayShape({kWidth, kHeight}, settings.aspect);
  SDL_Rect usable{};
  Size desktop;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) desktop = {usable.w, usable.h};
  const int scale = InitialScale({kWidth, kHeight}, shape, settings.scale.value_or(0), desktop,
                                 settings.integerOnly);
  if (settings.scale && scale < *settings.scale) {
    std::fprintf(stderr, "splitshot: --scale %d does not fit the desktop (%d x %d); using %d\n",
                 *settings.scale, desktop.w, desktop.h, scale);
  }
  const Size size = WindowSizeAt({kWidth, kHeight}, shape, scale, settings.integerOnly);
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Window* window = SDL_CreateWindow("splitshot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        size.w, size.h, flags);
  if (!window) {
    error = SDL_GetError();
    return nullptr;
  }
  // A renderer asked for by name (SDL_RENDER_DRIVER) is used as it is. Otherwise none is made
  // where the display can only draw in software; where it may have a graphics processor, the
  // renderer made is still checked, in case the driver turns out to be a software one.
  const bool named = std::getenv("SDL_RENDER_DRIVER") != nullptr;
  SDL_Renderer* renderer = nullptr;
  if (named || OpenGlIsSoftware(window) != true) {
    // With vsync, so that a picture is never shown half drawn.
    renderer = SDL_CreateRenderer(
        window, -1,
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  }
  if (renderer && !named && RendersInSoftware(renderer)) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
  }
  if (!renderer) {
    // Drawn on the CPU into the window's own surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window)) {
      error = SDL_GetError();
      SDL_DestroyWindow(window);
      return nullptr;
    }
  }
  SDL_SetWindowMinimumSize(window, kWidth / 2, kHeight / 2);
  std::unique_ptr<Video> video(new Video(settings, window, renderer));
  // Full screen once the window is there, the same way as F11 makes it.
  if (settings.fullscreen) video->toggleFullscreen();
  return video;
}

Video::Video(const VideoSettings& settings, SDL_Window* window, SDL_Renderer* renderer)
    : settings_(settings), window_(window), renderer_(renderer) {
  redraw(true);
}

Video::~Video() {
  if (scaled_) SDL_DestroyTexture(scaled_);
  if (source_) SDL_DestroyTexture(source_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

std::string Video::rendererName() const {
  if (!renderer_) return "window surface";
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  return info.name ? info.name : "?";
}

bool Video::ensureTexture(SDL_Texture*& texture, Size& have, Size want, int access,
                          SDL_ScaleMode mode) {
  if (texture && have == want) return true;
  if (texture) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, want.w, want.h);
  have = texture ? want : Size{};
  if (texture) SDL_SetTextureScaleMode(texture, mode);
  return texture != nullptr;
}

void Video::show(const pc::MonitorPicture& picture) {
  const std::uint8_t* pixels = picture.pixels.data();
  const Size size{picture.width, picture.height};
  colors_ = picture.argbPalette();
  sourceSize_ = size;
  if (!renderer_) {
    indices_.assign(pixels, pixels + size.w * size.h);
    haveScreen_ = true;
    redraw(false);
    return;
  }
  if (!ensureTexture(source_, sourceTextureSize_, size, SDL_TEXTUREACCESS_STREAMING,
                     SDL_ScaleModeNearest)) {
    return;
  }
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(source_, nullptr, &texels, &pitch) != 0) return;
  for (int y = 0; y < size.h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) + y * pitch);
    const std::uint8_t* from = pixels + y * size.w;
    for (int x = 0; x < size.w; ++x) row[x] = colors_[from[x]];
  }
  SDL_UnlockTexture(source_);
  haveScreen_ = true;
  redrawTextures();
}

void Video::redraw(bool whole) {
  if (renderer_) {
    redrawTextures();
  } else {
    redrawSurface(whole);
  }
}

void Video::redrawSurface(bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  const Size area{surface->w, surface->h};
  // Rows of the picture that differ from what the surface shows.
  std::vector<bool> changed;
  const bool partial = !whole && haveScreen_ && surfaceValid_ &&
                       surface->pixels == surfacePixels_ && area == surfaceArea_ &&
                       sourceSize_ == surfaceSource_ && colors_ == surfaceColors_ &&
                       surfaceIndices_.size() == indices_.size();
  if (partial) {
    changed.resize(static_cast<std::size_t>(sourceSize_.h));
    const auto w = static_cast<std::size_t>(sourceSize_.w);
    for (std::size_t y = 0; y < changed.size(); ++y) {
      changed[y] = std::memcmp(&indices_[y * w], &surfaceIndices_[y * w], w) != 0;
    }
  }
  PictureLayout layout;
  if (haveScreen_) {
    layout = LayOut(sourceSize_, DisplayShape(sourceSize_, settings_.aspect), area,
                    ScaleOptionsFor(sourceSize_, settings_.aspect, settings_.integerOnly));
  }
  const Uint32 format = surface->format->format;
  const bool direct = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  std::uint32_t* out = static_cast<std::uint32_t*>(surface->pixels);
  int pitch = surface->pitch / 4;
  if (!direct) {
    frame_.resize(static_cast<std::size_t>(area.w) * area.h);
    out = frame_.data();
    pitch = area.w;
  }
  std::vector<RowBand> bands;
  if (haveScreen_) {
    if (!taps_ || !taps_->fits(sourceSize_, layout)) taps_.emplace(sourceSize_, layout);
    bands = SharpScale(indices_.data(), *taps_, colors_, area, out, pitch,
                       partial ? &changed : nullptr);
  } else {
    for (int y = 0; y < area.h; ++y) std::fill(out + y * pitch, out + y * pitch + area.w, 0u);
    bands.push_back({0, area.h});
  }
  if (!direct) {
    SDL_ConvertPixels(area.w, area.h, SDL_PIXELFORMAT_ARGB8888, out, pitch * 4, format,
                      surface->pixels, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  surfaceValid_ = haveScreen_;
  surfaceIndices_ = indices_;
  surfaceColors_ = colors_;
  surfaceSource_ = sourceSize_;
  surfaceArea_ = area;
  surfacePixels_ = surface->pixels;
  if (bands.empty()) return;
  std::vector<SDL_Rect> rects;
  rects.reserve(bands.size());
  for (const RowBand& b : bands) rects.push_back({0, b.y, area.w, b.h});
  SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

void Video::redrawTextures() {
  Size area;
  SDL_GetRendererOutputSize(renderer_, &area.w, &area.h);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (haveScreen_ && area.w > 0 && area.h > 0) {
    const PictureLayout layout =
        LayOut(sourceSize_, DisplayShape(sourceSize_, settings_.aspect), area,
               ScaleOptionsFor(sourceSize_, settings_.aspect, settings_.integerOnly));
    const SDL_Rect dest{layout.dest.x, layout.dest.y, layout.dest.w, layout.dest.h};
    SDL_Texture* picture = source_;  // nearest neighbour, for a picture drawn at whole multiples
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

void Video::setTitle(const std::string& title) {
  SDL_SetWindowTitle(window_, title.c_str());
}

void Video::toggleFullscreen() {
  const bool full = fullscreen_;
  fullscreen_ = !full;
  if (!full) {
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_GetWindowPosition(window_, &windowedAt_.x, &windowedAt_.y);
  }
  if (HasWindowManager(window_) == false) {
    // Nobody would act on the request to fill the screen, and SDL would draw for the screen's
    // size in the window of its old size, the picture cut off: the window is made to cover the
    // screen, without its border, and put back as it was.
    SDL_Rect screen{0, 0, windowed_.w, windowed_.h};
    SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen);
    SDL_SetWindowBordered(window_, full ? SDL_TRUE : SDL_FALSE);
    const SDL_Rect to =
        full ? SDL_Rect{windowedAt_.x, windowedAt_.y, windowed_.w, windowed_.h} : screen;
    SDL_SetWindowPosition(window_, to.x, to.y);
    SDL_SetWindowSize(window_, to.w, to.h);
  } else {
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // SDL may be left believing the window still has the full screen's size, and draw the
    // picture at that scale, cut off, until the next resize: the size is set back as it was,
    // which also tells SDL.
    if (full && windowed_.w > 0) SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
  }
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  redraw(true);
}

}  // namespace host
