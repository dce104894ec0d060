/*
 * Keeps the table of registered drivers and takes a graphics session from start to end, all in the
 * GraphState passed in. InitGraph closes the old session, picks a table entry by callback or
 * number, reads and checks its driver file, and only then stores the driver and applies the mode.
 * SetGraphMode applies another mode of the stored driver, and CloseGraph drops that driver but
 * keeps the table.
 */
#include "platform/graph_init.h"

#include <algorithm>
#include <string>

#include "platform/graph_draw.h"
#include "platform/graph_files.h"

namespace pc::bgi {
namespace {

// Changes ASCII letters only, whatever the locale. Names are stored in this form, so later
// comparisons can be exact.
std::string UpperCase(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

// The drawing code has the 320 x 200 screen built in, so other modes are refused even when the
// driver file lists them.
bool UsableMode(const BgiMode& mode) {
  return mode.width == kScreenWidth && mode.height == kScreenHeight && mode.colors == 256;
}

void Fail(GraphState& state, std::int16_t& driver, std::int16_t code) {
  state.result = code;
  driver = code;
}

// The caller must have stored the driver and checked the mode: the index is not checked here. The
// whole window is cleared, including the bytes beyond the screen.
void ApplyMode(GraphState& state, Vga& vga, std::int16_t mode) {
  state.mode = mode;
  state.modeInfo = state.driver->modes[static_cast<std::size_t>(mode)];
  state.active = true;
  std::fill(vga.window.begin(), vga.window.end(), std::uint8_t{0});
  vga.palette = DefaultPalette();
  const auto highest = static_cast<std::uint16_t>(state.modeInfo.colors - 1);
  state.color = highest;
  state.fill = {graph::SolidFill, highest};
  state.text = {};
  state.writeMode = graph::CopyPut;
  state.x = 0;
  state.y = 0;
}

}  // namespace

std::int16_t InstallUserDriver(GraphState& state, std::string_view name, graph::DetectFunc detect) {
  const std::string upper = UpperCase(name);
  if (upper.empty() || upper.size() > 8) {
    state.result = graph::grError;
    return graph::grError;
  }
  // The search comes before the check for a full table, so a known driver can still get a new
  // callback when all ten places are taken.
  for (std::size_t i = 0; i < state.drivers.size(); ++i) {
    if (state.drivers[i].name == upper) {
      state.drivers[i].detect = detect;
      state.result = graph::grOk;
      return static_cast<std::int16_t>(kFirstUserDriver + i);
    }
  }
  if (state.drivers.size() >= kMaxUserDrivers) {
    state.result = graph::grError;
    return graph::grError;
  }
  state.drivers.push_back({upper, detect});
  state.result = graph::grOk;
  return static_cast<std::int16_t>(kFirstUserDriver + state.drivers.size() - 1);
}

void InitGraph(GraphState& state, Vga& vga, const DosFolder& currentDirectory, std::int16_t& driver,
               std::int16_t& mode, std::string_view path) {
  // Closing first means every early return below leaves graphics inactive, even if a session was
  // running before.
  CloseGraph(state);
  // An index equal to the table's size stands for no driver found.
  std::size_t index = state.drivers.size();
  if (driver == graph::Detect) {
    for (std::size_t i = 0; i < state.drivers.size(); ++i) {
      const graph::DetectFunc detect = state.drivers[i].detect;
      const std::int16_t answer = detect ? detect() : graph::grError;
      if (answer >= 0) {
        index = i;
        mode = answer;
        break;
      }
    }
    if (index == state.drivers.size()) {
      Fail(state, driver, graph::grNotDetected);
      return;
    }
  } else {
    if (driver < kFirstUserDriver ||
        static_cast<std::size_t>(driver - kFirstUserDriver) >= state.drivers.size()) {
      Fail(state, driver, graph::grInvalidDriver);
      return;
    }
    index = static_cast<std::size_t>(driver - kFirstUserDriver);
  }

  const std::string& name = state.drivers[index].name;
  DataFile file = ReadDataFile(currentDirectory, path, name + ".BGI");
  if (file.status == DataFile::Status::NotFound || file.status == DataFile::Status::ReadFailed) {
    Fail(state, driver, graph::grFileNotFound);
    return;
  }
  // A file that is too large is not parsed and ends as grInvalidDriver, not as grFileNotFound.
  auto loaded = file.status == DataFile::Status::Ok ? ParseBgiDriver(file.bytes) : std::nullopt;
  if (!loaded || loaded->name != name) {
    Fail(state, driver, graph::grInvalidDriver);
    return;
  }
  // The mode comes from the callback or from the caller, so it is checked in both cases before it
  // is used as an index.
  if (mode < 0 || static_cast<std::size_t>(mode) >= loaded->modes.size() ||
      !UsableMode(loaded->modes[static_cast<std::size_t>(mode)])) {
    Fail(state, driver, graph::grInvalidMode);
    return;
  }
  state.driver = std::move(loaded);
  state.driverNumber = static_cast<std::int16_t>(kFirstUserDriver + index);
  state.path = std::string(path);
  ApplyMode(state, vga, mode);
  state.result = graph::grOk;
  driver = state.driverNumber;
}

void SetGraphMode(GraphState& state, Vga& vga, std::int16_t mode) {
  if (!state.driver || mode < 0 || static_cast<std::size_t>(mode) >= state.driver->modes.size() ||
      !UsableMode(state.driver->modes[static_cast<std::size_t>(mode)])) {
    state.result = graph::grInvalidMode;
    return;
  }
  ApplyMode(state, vga, mode);
}

// Without a driver, SetGraphMode reports grInvalidMode until InitGraph succeeds again.
void CloseGraph(GraphState& state) {
  state.active = false;
  state.driver.reset();
  state.sansLoaded = false;
  state.sansError = graph::grOk;
  state.sans.reset();
}

}  // namespace pc::bgi
