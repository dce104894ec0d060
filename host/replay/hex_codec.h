// The replay file's encodings of the game's numbers: a Real as 12 upper-case hex digits of its
// six bytes in memory order (the exponent byte first), a Single as 8 hex digits of its IEEE bit
// pattern, most significant first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

using RealBytes = std::array<std::uint8_t, 6>;

void AppendRealHex(std::string& out, const RealBytes& bytes);
void AppendSingleHex(std::string& out, std::uint32_t bits);
// Exactly 12 (or 8) hex digits of either case; false for anything else.
bool ParseRealHex(std::string_view text, RealBytes& bytes);
bool ParseSingleHex(std::string_view text, std::uint32_t& bits);

// A Real's value, for messages: 0 when the exponent byte is 0.
long double RealValue(const RealBytes& bytes);

}  // namespace host
