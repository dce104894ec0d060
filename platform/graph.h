// The subset of the graphics library the program uses, over the emulated VGA adapter.
// Coordinates are screen pixels of the 320 x 200 mode; no viewport is ever set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace graph {

inline constexpr std::int16_t grOk = 0;
inline constexpr std::int16_t grNoInitGraph = -1;
inline constexpr std::int16_t grNotDetected = -2;
inline constexpr std::int16_t grFileNotFound = -3;
inline constexpr std::int16_t grInvalidDriver = -4;
inline constexpr std::int16_t grError = -11;
inline constexpr std::int16_t grInvalidMode = -10;
inline constexpr std::int16_t grFontNotFound = -8;
inline constexpr std::int16_t grInvalidFont = -13;

inline constexpr std::int16_t Detect = 0;

inline constexpr std::uint16_t SolidFill = 1;
inline constexpr std::uint16_t DefaultFont = 0;
inline constexpr std::uint16_t SansSerifFont = 3;
inline constexpr std::uint16_t HorizDir = 0;
inline constexpr std::uint16_t LeftText = 0, CenterText = 1, RightText = 2;
inline constexpr std::uint16_t BottomText = 0, TopText = 2;
inline constexpr std::int16_t CopyPut = 0, XorPut = 1;

struct FillSettingsType {
  std::uint16_t pattern = SolidFill;
  std::uint16_t color = 0;
};

struct TextSettingsType {
  std::uint16_t font = DefaultFont;
  std::uint16_t direction = HorizDir;
  std::uint16_t charSize = 1;
  std::uint16_t horiz = LeftText;
  std::uint16_t vert = TopText;
};

using DetectFunc = std::int16_t (*)();

// Registers a user driver by name; returns its driver number. Result code 0 when accepted.
std::int16_t InstallUserDriver(std::string_view name, DetectFunc detect);
// The result code of the last operation; reading it clears it.
std::int16_t GraphResult();
// Starts graphics. With driver Detect the registered detection callbacks are asked in order;
// the first answer >= 0 picks that driver and mode. Loads the driver file (its name + ".BGI")
// from `path` ("" = the current directory).
void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view path);
void SetGraphMode(std::int16_t mode);
void CloseGraph();
void ClearDevice();

void SetColor(std::uint16_t color);
std::uint16_t GetColor();
std::uint16_t GetMaxColor();
void SetWriteMode(std::int16_t mode);

void Circle(std::int16_t x, std::int16_t y, std::uint16_t radius);
void Rectangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void FloodFill(std::int16_t x, std::int16_t y, std::uint16_t border);
// Size in bytes of the image GetImage makes of the rectangle.
std::size_t ImageSize(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// Captures the rectangle into `buffer` in the sprite layout (width - 1, height - 1, pixels).
// Writes at most `capacity` bytes.
void GetImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, void* buffer,
              std::size_t capacity);

void GetFillSettings(FillSettingsType& fill);
void SetFillStyle(std::uint16_t pattern, std::uint16_t color);
void Bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

void SetTextStyle(std::uint16_t font, std::uint16_t direction, std::uint16_t charSize);
void GetTextSettings(TextSettingsType& settings);
void SetTextJustify(std::uint16_t horiz, std::uint16_t vert);
std::uint16_t TextWidth(std::string_view text);
std::uint16_t TextHeight(std::string_view text);
void OutTextXY(std::int16_t x, std::int16_t y, std::string_view text);

std::int16_t GetX();
std::int16_t GetY();
std::int16_t GetMaxX();
std::int16_t GetMaxY();

}  // namespace graph
