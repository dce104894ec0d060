// The window's seam: what the machine shows, taken on the machine's thread at the moments a
// monitor would show it, and handed to the window's thread; and the speaker, passed on to the
// sound output.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/machine.h"

namespace host {

// The screen as the window shows it: the graphics picture, or the text screen.
struct ShownScreen {
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 200;
  bool graphics = false;
  std::array<std::uint8_t, kWidth * kHeight> pixels{};
  pc::Palette palette = pc::DefaultPalette();
  std::array<std::uint8_t, pc::TextScreen::kColumns * pc::TextScreen::kRows> text{};
  std::int64_t retrace = -1;  // the retrace at whose start the picture was taken
  std::uint64_t serial = 0;   // counts the changes
};

class SpeakerSink {
 public:
  virtual ~SpeakerSink() = default;
  virtual void tone(pc::Nanos time, std::uint16_t hz) = 0;
};

class WindowSeam final : public pc::HostSeam {
 public:
  // `changed` is called on the machine's thread whenever the shown screen changes.
  WindowSeam(std::function<void()> changed, SpeakerSink* speaker);

  // On the machine's thread, before the program starts: the text screen to show in text mode.
  void setTextScreen(const pc::TextScreen* text) { textScreen_ = text; }

  void retrace(std::int64_t index, const pc::Vga& vga) override;
  void speaker(pc::Nanos time, std::uint16_t hz) override;
  void consoleLine(std::string_view text) override;
  void graphicsMode(bool on) override;

  // On any thread: copies the shown screen into `out` if it changed since `out` was taken.
  bool take(ShownScreen& out) const;

 private:
  void takeText();
  void publish();

  std::function<void()> changed_;
  SpeakerSink* speaker_;
  const pc::TextScreen* textScreen_ = nullptr;
  ShownScreen work_;  // the machine thread's copy
  mutable std::mutex mutex_;
  ShownScreen shared_;
};

}  // namespace host
