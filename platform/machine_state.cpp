/*
 * Turns a machine's state and its log into a sequence of items and back. One set of field
 * templates serves both the writer and the reader, so the order of the item calls is the byte
 * format, and moving one changes it for both. Their range checks run both ways too: a bad value is
 * refused on saving as well as on loading. A failed check mostly just marks the reader or writer
 * and goes on, so the result counts only once failed() has been asked. Files are opened only in
 * decoding, after the plain fields have been read.
 */
#include "platform/machine_state.h"

#include "platform/code_names.h"
#include "platform/graph_files.h"
#include "platform/graph_text.h"

namespace pc {

namespace {

// Counts read from a state are held against these limits before a vector is resized, so a damaged
// count cannot ask for a huge allocation. Exactly 10 drivers or 32 exit procedures still pass.
constexpr std::size_t kMaxDrivers = 10;
constexpr std::size_t kMaxExitProcs = 32;
constexpr std::size_t kLongestPath = 255;

// A name from a state, for a message: no terminal controls from a file.
std::string Printable(std::string_view name) {
  std::string shown(name.substr(0, 40));
  for (char& c : shown) {
    // Where char is signed, bytes from 0x80 up are negative and caught by the first test; where it
    // is unsigned, the second catches them.
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return shown;
}

// A name of code both ways: the writer names the code, the reader finds the code of the name.
template <class Io, typename Code>
void CodeItem(Io& io, Code& code) {
  std::string name;
  // Code without a name fails the writer, yet an empty name is still written, so the item order
  // stays the same.
  if constexpr (!Io::kReading) {
    const auto known = CodeName(code);
    if (!known) io.fail("the program points to code that has no name");
    name = known.value_or(std::string());
  }
  io.item(name);
  if constexpr (Io::kReading) {
    std::optional<Code> found;
    if constexpr (std::is_same_v<Code, DetectCode>) {
      found = DetectCodeNamed(name);
    } else {
      found = PlainCodeNamed(name);
    }
    if (!found) {
      io.fail("the state names code that this build does not have: " + Printable(name));
      // Clears the pointer so that a failed read leaves no earlier code in it.
      code = nullptr;
    } else {
      code = *found;
    }
  }
}

// Each part's fields, for a reader (into a part) and a writer (from a const one).
template <class Io, class K>
void KeyboardFields(Io& io, K& k) {
  io.item(k.port60);
  CodeItem(io, k.vector9);
  io.item(k.buffer);
  io.item(k.head);
  io.item(k.tail);
  io.item(k.leftShift);
  io.item(k.rightShift);
  io.item(k.ctrl);
  io.item(k.alt);
  io.item(k.extendedPrefix);
  io.item(k.pendingScan);
  const int size = static_cast<int>(k.buffer.size());
  // Both ends index the buffer, so each must lie in 0 to size - 1. The reader also resets them,
  // leaving usable indices even in a failed state; the writer's object is const, hence the
  // compile-time branch.
  if (k.head < 0 || k.head >= size || k.tail < 0 || k.tail >= size) {
    io.fail("the keyboard buffer's ends are out of range");
    if constexpr (Io::kReading) k.head = k.tail = 0;
  }
}

template <class Io, class T>
void TextScreenFields(Io& io, T& t) {
  io.item(t.cells);
  io.item(t.cursorRow);
  io.item(t.cursorColumn);
  if (t.cursorRow < 0 || t.cursorRow >= TextScreen::kRows || t.cursorColumn < 0 ||
      t.cursorColumn >= TextScreen::kColumns) {
    io.fail("the text screen's cursor is off the screen");
    if constexpr (Io::kReading) t.cursorRow = t.cursorColumn = 0;
  }
}

template <class Io, class M>
void ModeFields(Io& io, M& m) {
  io.item(m.width);
  io.item(m.height);
  io.item(m.colors);
  io.item(m.aspectNum);
  io.item(m.aspectDen);
  // Checked outside graphics mode as well, so an idle modeInfo must also have a nonzero aspect.
  if (m.aspectNum == 0 || m.aspectDen == 0) io.fail("the graphics mode's aspect is zero");
}

// The graphics library's settings; the driver and the font as whether they are loaded (the
// reader loads them again).
template <class Io, class G>
void GraphFields(Io& io, G& g, bool& driverLoaded, bool& fontLoaded) {
  auto drivers = static_cast<std::uint32_t>(g.drivers.size());
  io.item(drivers);
  // Returning here leaves driverLoaded and fontLoaded as the caller set them, which is false, so
  // no driver or font is looked for afterwards.
  if (drivers > kMaxDrivers) {
    io.fail("the state has too many graphics drivers");
    return;
  }
  if constexpr (Io::kReading) g.drivers.resize(drivers);
  for (auto& d : g.drivers) {
    io.item(d.name, 8);
    CodeItem(io, d.detect);
  }
  io.item(g.result);
  io.item(g.active);
  // This gives the writer its value; in the reader the next line replaces it with the stored flag.
  driverLoaded = g.driver.has_value();
  io.item(driverLoaded);
  io.item(g.driverNumber);
  io.item(g.mode);
  io.item(g.path, kLongestPath);
  ModeFields(io, g.modeInfo);
  io.item(g.color);
  io.item(g.writeMode);
  io.item(g.fill.pattern);
  io.item(g.fill.color);
  io.item(g.text.font);
  io.item(g.text.direction);
  io.item(g.text.charSize);
  io.item(g.text.horiz);
  io.item(g.text.vert);
  io.item(g.x);
  io.item(g.y);
  io.item(g.sansLoaded);
  io.item(g.sansError);
  fontLoaded = g.sans.has_value();
  io.item(fontLoaded);
  if (g.writeMode != graph::CopyPut && g.writeMode != graph::XorPut) {
    io.fail("the graphics write mode is unknown");
  }
  if (g.fill.pattern > 12 || g.text.charSize < 1 || g.text.charSize > 10 ||
      (g.text.font != graph::DefaultFont && g.text.font != graph::SansSerifFont) ||
      g.text.direction != graph::HorizDir || g.text.horiz > 2 || g.text.vert > 2) {
    io.fail("the graphics settings are out of range");
  }
  // The reverse is accepted: sansLoaded may be set with no font held.
  if (fontLoaded && !g.sansLoaded) io.fail("the graphics font is loaded but not asked for");
}

template <class Io, class S>
void SpeakerFields(Io& io, S& s) {
  if constexpr (Io::kReading) {
    s.fields(io);
  } else {
    // The writer's timer is const, so a copy goes through the shared fields().
    SpeakerTimer copy = s;
    copy.fields(io);
  }
}

template <class Io, class E>
void EventFields(Io& io, E& e) {
  io.item(e.time);
  io.item(e.kind);
  io.item(e.scanCode);
  io.item(e.down);
  // An event still carrying the -1 that asks pushEvent for a stamp is refused here.
  if (e.time < 0) io.fail("an event's time is negative");
  if (e.kind != HostEvent::Kind::ScanCode && e.kind != HostEvent::Kind::MouseLeft) {
    io.fail("an event's kind is unknown");
  }
}

template <class Io, class S>
void MachineFields(Io& io, S& s, bool& driverLoaded, bool& fontLoaded) {
  io.item(s.now);
  io.item(s.startTimeOfDay);
  bool seeded = s.seed.has_value();
  io.item(seeded);
  // The value is written even without a seed, as 0, so the layout does not depend on the flag.
  std::uint32_t seed = s.seed.value_or(0);
  io.item(seed);
  if constexpr (Io::kReading) s.seed = seeded ? std::optional<std::uint32_t>(seed) : std::nullopt;
  io.item(s.vga.window);
  for (auto& c : s.vga.palette) {
    io.item(c.r);
    io.item(c.g);
    io.item(c.b);
    if (c.r > 63 || c.g > 63 || c.b > 63) io.fail("a palette entry is not a 6-bit colour");
  }
  KeyboardFields(io, s.keyboard);
  TextScreenFields(io, s.textScreen);
  GraphFields(io, s.graph, driverLoaded, fontLoaded);
  io.item(s.randomState);
  auto procs = static_cast<std::uint32_t>(s.exitProcs.size());
  io.item(procs);
  if (procs > kMaxExitProcs) {
    io.fail("the state has too many exit procedures");
    return;
  }
  if constexpr (Io::kReading) s.exitProcs.resize(procs);
  for (auto& p : s.exitProcs) {
    CodeItem(io, p);
    // CodeItem also leaves null after an unknown name; testing failed() first limits this message
    // to a name that was found but stands for null.
    if (Io::kReading && !io.failed() && p == nullptr) io.fail("an exit procedure is unnamed");
  }
  io.item(s.ioResult);
  io.item(s.mouseLeft);
  io.item(s.heldKeys);
  io.item(s.extendedNext);
  io.item(s.nextRetrace);
  SpeakerFields(io, s.speaker);
  // In hundredths of a second: 8,640,000, so the last valid start time is 8,639,999.
  constexpr std::int64_t kDay = 24LL * 60 * 60 * 100;
  if (s.now < 0 || s.startTimeOfDay < 0 || s.startTimeOfDay >= kDay) {
    io.fail("the machine's time is out of range");
  } else if (s.nextRetrace != RetraceTiming::retracesStartedBy(s.now)) {
    io.fail("the machine's retrace count does not match its time");
  }
}

}  // namespace

void EncodeMachineState(const MachineState& state, StateWriter& out) {
  bool driverLoaded = false, fontLoaded = false;
  MachineFields(out, state, driverLoaded, fontLoaded);
  // The driver's name comes last, after all the fields, and only if the flag among them said a
  // driver is loaded.
  if (driverLoaded) out.item(state.graph.driver->name);
}

// Fills the state in place, so after false it may be partly overwritten and must not be applied.
bool DecodeMachineState(StateReader& in, const DosFolder& currentDirectory, MachineState& state) {
  bool driverLoaded = false, fontLoaded = false;
  MachineFields(in, state, driverLoaded, fontLoaded);
  state.graph.driver.reset();
  state.graph.sans.reset();
  if (driverLoaded) {
    std::string name;
    in.item(name, 8);
    // Stops before a path or name from a failed read is used to open a file.
    if (in.failed()) return false;
    const bgi::DataFile file = bgi::ReadDataFile(currentDirectory, state.graph.path, name + ".BGI");
    state.graph.driver =
        file.status == bgi::DataFile::Status::Ok ? ParseBgiDriver(file.bytes) : std::nullopt;
    // The file's own driver name must match too, since another driver may now be stored under that
    // file name.
    if (!state.graph.driver || state.graph.driver->name != name) {
      in.failOutside("its graphics driver " + Printable(name) +
                     ".BGI cannot be read from the data folder");
      return false;
    }
    const auto mode = static_cast<std::size_t>(state.graph.mode);
    // The mode is range-checked before it indexes the driver's modes. Comparing the mode's details
    // catches a driver file that differs from the one the state was taken with.
    if (state.graph.active && (state.graph.mode < 0 || mode >= state.graph.driver->modes.size() ||
                               !(state.graph.driver->modes[mode] == state.graph.modeInfo))) {
      in.fail("the state's graphics mode is not one of its driver's");
      return false;
    }
  } else if (state.graph.active) {
    in.fail("the state is in graphics mode without a driver");
    return false;
  }
  if (fontLoaded) {
    const bgi::DataFile file =
        bgi::ReadDataFile(currentDirectory, state.graph.path, bgi::kSansFontFile);
    state.graph.sans =
        file.status == bgi::DataFile::Status::Ok ? ParseStrokedFont(file.bytes) : std::nullopt;
    if (!state.graph.sans) {
      in.failOutside("its stroked font cannot be read from the data folder");
      return false;
    }
  }
  // Range failures in the fields did not stop the reading, so they are reported here.
  return !in.failed();
}

// Does not check the limit that DecodeEvents enforces; the caller must keep the list within
// kMaxLoggedEvents.
void EncodeEvents(const std::vector<HostEvent>& events, StateWriter& out) {
  out.item(static_cast<std::uint32_t>(events.size()));
  for (const HostEvent& e : events) EventFields(out, e);
}

bool DecodeEvents(StateReader& in, std::vector<HostEvent>& events) {
  std::uint32_t count = 0;
  in.item(count);
  if (count > kMaxLoggedEvents) {
    in.fail("the state logs too many events");
    return false;
  }
  // After a failed read the count means nothing, so the list is left empty.
  events.assign(in.failed() ? 0 : count, HostEvent{});
  Nanos last = 0;
  for (HostEvent& e : events) {
    EventFields(in, e);
    // Equal times are allowed: 5, 5, 7 passes and 5, 4 fails.
    if (e.time < last) in.fail("the state's events are not in time order");
    last = e.time;
  }
  return !in.failed();
}

// The overflowed flag is not written, so the caller must look at it before encoding.
void EncodeMachineLog(const MachineLog& log, StateWriter& out) {
  EncodeEvents(log.delivered, out);
  out.item(static_cast<std::uint32_t>(log.jumps.size()));
  for (const WaitJump& j : log.jumps) {
    out.item(j.wait);
    out.item(j.to);
  }
}

bool DecodeMachineLog(StateReader& in, MachineLog& log) {
  if (!DecodeEvents(in, log.delivered)) return false;
  std::uint32_t count = 0;
  in.item(count);
  if (count > kMaxLoggedEvents) {
    in.fail("the state logs too many waits");
    return false;
  }
  log.jumps.assign(in.failed() ? 0 : count, WaitJump{});
  std::uint32_t lastWait = 0;
  for (WaitJump& j : log.jumps) {
    in.item(j.wait);
    in.item(j.to);
    // Wait numbers start at 1 and must rise strictly: 1, 4, 9 passes, while 0 or a repeated 4
    // fails.
    if (j.wait <= lastWait || j.to < 0) in.fail("the state's waits are out of order");
    lastWait = j.wait;
  }
  return !in.failed();
}

}  // namespace pc
