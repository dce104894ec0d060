// The window and what is drawn in it: the latest picture, scaled sharply into the largest
// rectangle of its shape, black around it.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/sdl/layout.h"
#include "host/sdl/sharp_scale.h"
#include "platform/monitor_picture.h"

namespace host {

struct VideoSettings {
  bool fullscreen = false;
  std::optional<int> scale;  // the window's first size, times the shown shape
  bool aspect = true;
  bool integerOnly = false;
};

class Video {
 public:
  // Opens the window; nothing, with `error` set, when there is no display.
  static std::unique_ptr<Video> Open(const VideoSettings& settings, std::string& error);
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // Shows the picture, and shows it again when the window's event asks for it (a resize or an
  // expose).
  void show(const pc::MonitorPicture& picture);
  void windowEvent(const SDL_WindowEvent& event) {
    if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.event == SDL_WINDOWEVENT_EXPOSED) {
      redraw(true);
    }
  }
  void toggleFullscreen();
  void setTitle(const std::string& title);
  std::string rendererName() const;

 private:
  Video(const VideoSettings& settings, SDL_Window* window, SDL_Renderer* renderer);
  bool ensureTexture(SDL_Texture*& texture, Size& have, Size want, int access, SDL_ScaleMode mode);
  void redraw(bool whole);
  void redrawTextures();
  void redrawSurface(bool whole);

  VideoSettings settings_;
  SDL_Window* window_;
  bool fullscreen_ = false;
  Size windowed_;  // the window's size and place before it went full screen
  Rect windowedAt_;
  SDL_Renderer* renderer_;         // none: drawn on the CPU into the window's surface
  SDL_Texture* source_ = nullptr;  // the picture, one texel a pixel
  Size sourceSize_;                // the picture shown
  Size sourceTextureSize_;
  SDL_Texture* scaled_ = nullptr;  // the picture in whole multiples
  Size scaledSize_;
  bool haveScreen_ = false;
  // The picture as palette indices and its colours, for the CPU's scaling.
  std::vector<std::uint8_t> indices_;
  std::array<std::uint32_t, 256> colors_{};
  std::vector<std::uint32_t> frame_;  // the window's pixels, when its surface is another format
  std::optional<ScaleTaps> taps_;     // of the layout drawn last
  // What the window's surface holds, so that only rows that changed are drawn again.
  bool surfaceValid_ = false;
  std::vector<std::uint8_t> surfaceIndices_;
  std::array<std::uint32_t, 256> surfaceColors_{};
  Size surfaceSource_, surfaceArea_;
  void* surfacePixels_ = nullptr;
};

}  // namespace host
