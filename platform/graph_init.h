// Driver registration, start and end of graphics: the core of InstallUserDriver, InitGraph,
// SetGraphMode and CloseGraph, with no machine around it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/dos_folder.h"
#include "platform/graph_state.h"
#include "platform/vga.h"

namespace pc::bgi {

// Driver numbers 1 to 10 are the library's own drivers, of which this port has none; user
// drivers are numbered from 11 in order of registration.
inline constexpr std::int16_t kFirstUserDriver = 11;
inline constexpr std::size_t kMaxUserDrivers = 10;

// Registers a driver by name (1 to 8 characters, case does not matter) with its detection
// callback and returns its number; the same name again replaces the callback and keeps the
// number. grError, and that as the number, for a bad name or a full table.
std::int16_t InstallUserDriver(GraphState& state, std::string_view name, graph::DetectFunc detect);

// Starts graphics. With `driver` Detect the callbacks are asked in order of registration, and
// the first answer >= 0 is the mode of that driver. The driver file, its name with ".BGI", is
// read from `path` below `currentDirectory`; it must be a driver file of that name with the
// chosen mode, and the mode must be the 320 x 200 256-colour one. On success graphics is active
// in that mode with the defaults and `driver` and `mode` tell which; otherwise the result code
// says why (grNotDetected, grInvalidDriver, grFileNotFound, grInvalidMode), `driver` is set to
// it and graphics is not active.
void InitGraph(GraphState& state, Vga& vga, const DosFolder& currentDirectory, std::int16_t& driver,
               std::int16_t& mode, std::string_view path);

// Sets a mode of the loaded driver: the screen cleared, the default palette, colour and solid
// fill in the highest colour, the built-in font at size 1, justification left and top, write
// mode 0, position (0, 0). A mode the driver does not have sets grInvalidMode and changes
// nothing. Graphics must be active.
void SetGraphMode(GraphState& state, Vga& vga, std::int16_t mode);

// Ends graphics: the driver and the fonts are let go; registered drivers stay.
void CloseGraph(GraphState& state);

}  // namespace pc::bgi
