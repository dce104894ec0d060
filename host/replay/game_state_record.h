// The game state as a replay line holds it: the fourteen globals and the fifteen ball slots,
// each value in one 64-bit word, in the order the line writes them. A recorded state may hold
// only some of the fields (a hand-written check); a produced one holds them all.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/replay/hex_codec.h"
#include "host/replay/json_reader.h"

namespace host {

enum class FieldType : std::uint8_t { Real, Int, Bool };

struct StateField {
  std::string_view name;
  FieldType type;
  std::int64_t min = 0, max = 0;  // the range of an Int
};

inline constexpr int kGlobalFieldCount = 14;
inline constexpr int kBallFieldCount = 10;
inline constexpr int kBallSlots = 15;
inline constexpr int kStateFieldCount = kGlobalFieldCount + kBallSlots * kBallFieldCount;

// The field at `index`: globals first, then slot 1's ten fields, slot 2's, ...
const StateField& FieldAt(int index);
// "lives", "balls[3].x" (slots are numbered from 1, as in the game).
std::string FieldName(int index);

// A Real is its six bytes with byte 0 lowest; an Int its value; a Bool 0 or 1.
using StateWords = std::array<std::uint64_t, kStateFieldCount>;

struct RecordedState {
  StateWords values{};
  std::bitset<kStateFieldCount> present;
};

std::uint64_t RealWord(const RealBytes& bytes);
RealBytes WordReal(std::uint64_t word);

// The "state" object, fields in their order.
void AppendStateJson(std::string& out, const StateWords& values);
// Reads a "state" object at the reader's cursor. A name the format does not know is a mistake,
// and "balls", when it is there, holds all 15 slots.
bool ReadStateJson(json::Reader& reader, RecordedState& state);
// Index of the first recorded field whose value the produced state does not have; -1 if none.
int FirstDifference(const RecordedState& recorded, const StateWords& produced);
// A value as the file writes it, with the decimal value of a Real: "8548A3D70A3D" (50.16).
std::string FieldValueText(int index, std::uint64_t value);

// The game's state now (reads the game's globals).
void CaptureGameState(StateWords& values);

}  // namespace host
