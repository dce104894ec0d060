// The graphics library's calls on the current machine: each one the core function of
// graph_draw.h, graph_text.h or graph_init.h on the machine's library state and VGA.
#include "platform/graph.h"

#include "platform/graph_draw.h"
#include "platform/graph_init.h"
#include "platform/graph_text.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace graph {
namespace {

pc::GraphState& State() {
  return pc::CurrentMachine().graph();
}
pc::Vga& Screen() {
  return pc::CurrentMachine().vga();
}
const pc::DosFolder& CurrentDirectory() {
  return pc::CurrentMachine().config().currentDirectory;
}

// The library stops the program when it is asked to draw before a mode is set.
void RequireGraphics() {
  if (State().active) return;
  pc::WriteLn("BGI Error: Graphics not initialized (use InitGraph)");
  pc::Halt(1);
}

// Tells the host when the display switches between text and graphics.
void ShowMode(bool wasActive) {
  if (State().active != wasActive) pc::CurrentMachine().host().graphicsMode(State().active);
}

}  // namespace

std::int16_t InstallUserDriver(std::string_view name, DetectFunc detect) {
  return pc::bgi::InstallUserDriver(State(), name, detect);
}

std::int16_t GraphResult() {
  const std::int16_t result = State().result;
  State().result = grOk;
  return result;
}

void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view path) {
  const bool wasActive = State().active;
  pc::bgi::InitGraph(State(), Screen(), CurrentDirectory(), driver, mode, path);
  ShowMode(wasActive);
}

void SetGraphMode(std::int16_t mode) {
  RequireGraphics();
  pc::bgi::SetGraphMode(State(), Screen(), mode);
}

void CloseGraph() {
  const bool wasActive = State().active;
  pc::bgi::CloseGraph(State());
  // Leaving graphics sets the text mode again through the BIOS, and a BIOS mode set clears the
  // screen: what was written before graphics started is gone.
  if (wasActive) pc::CurrentMachine().textScreen().clear();
  ShowMode(wasActive);
}

void ClearDevice() {
  RequireGraphics();
  pc::bgi::ClearScreen(State(), Screen());
}

void SetColor(std::uint16_t color) {
  State().color = color;
}
std::uint16_t GetColor() {
  return State().color;
}
std::uint16_t GetMaxColor() {
  return 255;
}

void SetWriteMode(std::int16_t mode) {
  if (mode == CopyPut || mode == XorPut) {
    State().writeMode = mode;
  } else {
    State().result = grError;
  }
}

void Circle(std::int16_t x, std::int16_t y, std::uint16_t radius) {
  RequireGraphics();
  pc::bgi::Circle(State(), Screen(), x, y, radius);
}

void Rectangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  RequireGraphics();
  pc::bgi::Rectangle(State(), Screen(), x1, y1, x2, y2);
}

void FloodFill(std::int16_t x, std::int16_t y, std::uint16_t border) {
  RequireGraphics();
  pc::bgi::FloodFill(State(), Screen(), x, y, static_cast<std::uint8_t>(border));
}

std::size_t ImageSize(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  return pc::bgi::ImageSize(x1, y1, x2, y2);
}

void GetImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, void* buffer,
              std::size_t capacity) {
  RequireGraphics();
  pc::bgi::GetImage(Screen(), x1, y1, x2, y2, static_cast<std::uint8_t*>(buffer), capacity);
}

void GetFillSettings(FillSettingsType& fill) {
  fill = State().fill;
}

void SetFillStyle(std::uint16_t pattern, std::uint16_t color) {
  // Patterns 2 to 11 (lines, hatches, dots) are not among the program's; they fill solid.
  if (pattern > 12) {
    State().result = grError;
    return;
  }
  State().fill = {pattern, color};
}

void Bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  RequireGraphics();
  pc::bgi::Bar(State(), Screen(), x1, y1, x2, y2);
}

void SetTextStyle(std::uint16_t font, std::uint16_t direction, std::uint16_t charSize) {
  pc::bgi::SetTextStyle(State(), CurrentDirectory(), font, direction, charSize);
}

void GetTextSettings(TextSettingsType& settings) {
  settings = State().text;
}

void SetTextJustify(std::uint16_t horiz, std::uint16_t vert) {
  pc::bgi::SetTextJustify(State(), horiz, vert);
}

std::uint16_t TextWidth(std::string_view text) {
  return static_cast<std::uint16_t>(pc::bgi::TextWidth(State(), text));
}

std::uint16_t TextHeight(std::string_view /*text*/) {
  return static_cast<std::uint16_t>(pc::bgi::TextHeight(State()));
}

void OutTextXY(std::int16_t x, std::int16_t y, std::string_view text) {
  RequireGraphics();
  pc::bgi::OutTextXY(State(), Screen(), x, y, text);
}

std::int16_t GetX() {
  return State().x;
}
std::int16_t GetY() {
  return State().y;
}
std::int16_t GetMaxX() {
  return pc::bgi::kScreenWidth - 1;
}
std::int16_t GetMaxY() {
  return pc::bgi::kScreenHeight - 1;
}

}  // namespace graph
