#include "modules/graphics.h"

#include <algorithm>

#include "modules/clock.h"
#include "modules/numbers.h"
#include "modules/short_text.h"
#include "platform/code_names.h"
#include "platform/graph.h"
#include "platform/pc.h"

namespace prog {

namespace {

void CloseGraphicsAtExit() {
  graph::CloseGraph();
}

// The code a state names (see platform/code_names.h).
const pc::NamedCode kCloseName("CloseGraphicsAtExit", &CloseGraphicsAtExit);

}  // namespace

std::int16_t DetectSvga256() {
  return 0;
}

void StartGraphics(std::int16_t mode, std::string_view driverPath) {
  graph::InstallUserDriver("svga256", DetectSvga256);  // the driver number is not needed
  if (graph::GraphResult() != graph::grOk) {
    pc::WriteLn("Error installing TestDriver");
    pc::Halt(1);
  }
  pc::AddExitProc(CloseGraphicsAtExit);
  std::int16_t driver = graph::Detect;
  std::int16_t graphMode = mode;
  graph::InitGraph(driver, graphMode, driverPath);
  // InitGraph's result is not looked at: without the driver file the next call is the first to
  // notice, and the library ends the program there.
  graph::SetGraphMode(mode);
}

void LoadPicture(std::string_view name, std::span<std::uint8_t> buffer) {
  pc::File file;
  pc::Assign(file, name);
  pc::Reset(file, 1);
  const int code = pc::IOResult();
  if (code != 0) {
    ShortText text("HATA (");
    text.Append(NumberToText(static_cast<Single>(code))).Append(")");
    ShowErrorText(text);
    return;
  }
  // The original reads the whole file whatever its length; a file longer than its buffer would
  // overwrite what follows the buffer, so only what fits is read.
  const std::int32_t size = pc::FileSize(file);
  const auto count = static_cast<std::uint16_t>(
      std::min<std::int64_t>(size, static_cast<std::int64_t>(buffer.size())));
  pc::BlockRead(file, buffer.data(), count);
  pc::Close(file);
}

void ShowErrorText(std::string_view text) {
  DrawCaption(graph::GetX(), graph::GetY(), text);
}

void DrawCaption(std::int16_t x, std::int16_t y, std::string_view text) {
  graph::FillSettingsType fill;
  graph::GetFillSettings(fill);
  graph::TextSettingsType settings;
  graph::GetTextSettings(settings);
  graph::SetFillStyle(graph::SolidFill, 0);
  // Where the text's corner opposite the reference point lies, as a share of its width and
  // height, for each justification.
  static constexpr long double kHorizontal[3] = {1.0L, 0.5L, 0.0L};  // left, centre, right
  static constexpr long double kVertical[3] = {0.0L, 0.5L, 1.0L};    // bottom, centre, top
  const long double fh = kHorizontal[std::min<std::uint16_t>(settings.horiz, 2)];
  const long double fv = kVertical[std::min<std::uint16_t>(settings.vert, 2)];
  const std::uint16_t w = graph::TextWidth(text);
  const std::uint16_t h = graph::TextHeight(text);
  const std::int16_t a = Low16(x + Round(w * fh));
  const std::int16_t b = Low16(y + Round(h * fv));
  graph::Bar(a, b, Low16(a - w), Low16(b - h));
  graph::OutTextXY(x, y, text);
  graph::SetFillStyle(fill.pattern, fill.color);
}

namespace {
const pc::NamedCode kDetectName("DetectSvga256", &DetectSvga256);
}  // namespace

}  // namespace prog
