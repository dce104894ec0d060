// Names of the code that the program's state points to: interrupt handlers, exit procedures and
// driver detection callbacks are kept by address while the program runs, but a state keeps them
// by name, since an address means nothing in another process or another build. Each layer names
// its own code once, where the code is defined:
//
//   const pc::NamedCode kNamed("KeyboardInterrupt", &KeyboardInterrupt);
//
// A null pointer is the name "" both ways.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

using PlainCode = void (*)();
using DetectCode = std::int16_t (*)();

class NamedCode {
 public:
  NamedCode(std::string_view name, PlainCode code);
  NamedCode(std::string_view name, DetectCode code);
};

// The name of `code`; nullopt for code that has none (it cannot be kept in a state).
std::optional<std::string> CodeName(PlainCode code);
std::optional<std::string> CodeName(DetectCode code);
// The code of `name`; nullopt for a name that no code has in this build.
std::optional<PlainCode> PlainCodeNamed(std::string_view name);
std::optional<DetectCode> DetectCodeNamed(std::string_view name);

}  // namespace pc
