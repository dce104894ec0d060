// The PC's part of a state: everything a machine holds that the program can see, apart from the
// program's stack, as a copy (Machine::captureState, Machine::applyState) and as bytes
// (EncodeMachineState, DecodeMachineState). Code is kept by name (platform/code_names.h); the
// loaded graphics driver and stroked font by the files they came from, read again on decoding.
//
// A run's log since its last checkpoint is the PC's other part: the host events the machine
// delivered, each stamped with the machine time it was delivered at, and, in real pacing, the
// waits that started from the wall clock's time instead of the machine's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/bios_keyboard.h"
#include "platform/dos_folder.h"
#include "platform/graph_state.h"
#include "platform/host_event.h"
#include "platform/pc.h"
#include "platform/speaker_timer.h"
#include "platform/state_codec.h"
#include "platform/text_screen.h"
#include "platform/timeline.h"
#include "platform/vga.h"

namespace pc {

// Keys the PC keyboard holds down: bit (extended << 7 | make code) of 256.
using HeldKeys = std::array<std::uint8_t, 32>;

struct MachineState {
  Nanos now = 0;
  std::int64_t startTimeOfDay = 0;
  std::optional<std::uint32_t> seed;
  Vga vga;
  BiosKeyboard keyboard;
  TextScreen textScreen;
  GraphState graph;
  std::uint32_t randomState = 0;
  std::vector<ExitProc> exitProcs;
  int ioResult = 0;
  bool mouseLeft = false;
  HeldKeys heldKeys{};
  bool extendedNext = false;  // the last byte delivered was E0h
  std::int64_t nextRetrace = 0;
  SpeakerTimer speaker;  // run up to the tick of `now`
};

// A wait of the program that started from the wall clock's time (real pacing): the `wait`-th
// wait since the checkpoint (counted from 1) moved machine time to `to`.
struct WaitJump {
  std::uint32_t wait = 0;
  Nanos to = 0;
};

struct MachineLog {
  std::vector<HostEvent> delivered;  // in delivery order, each stamped with its delivery time
  std::vector<WaitJump> jumps;
  bool overflowed = false;  // more than kMaxLoggedEvents came: no state can be taken
};

// At most this many host events and wait jumps in one state's log.
inline constexpr std::size_t kMaxLoggedEvents = 4096;

void EncodeMachineState(const MachineState& state, StateWriter& out);
// Reads a machine state, the driver and font files again from `currentDirectory`; false, with
// the reader failed and its message, when the bytes or the files do not make a valid state.
bool DecodeMachineState(StateReader& in, const DosFolder& currentDirectory, MachineState& state);

void EncodeEvents(const std::vector<HostEvent>& events, StateWriter& out);
bool DecodeEvents(StateReader& in, std::vector<HostEvent>& events);
void EncodeMachineLog(const MachineLog& log, StateWriter& out);
bool DecodeMachineLog(StateReader& in, MachineLog& log);

}  // namespace pc
