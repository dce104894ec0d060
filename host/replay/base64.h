// Base64 (RFC 4648, with padding): how a replay file carries the state it starts from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

void AppendBase64(std::string& out, std::span<const std::uint8_t> bytes);
// The bytes of a whole Base64 text; nullopt for any other character, a wrong length or padding.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace host
