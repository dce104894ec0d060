// The main() of the tools that build one data file from its text source: TOOL SOURCE OUTPUT.
// Each tool defines the two below; the file is written only when the library's own reader
// accepts it.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace assets {

extern const char* const kToolName;

// The bytes of the data file `source` describes, or none after a message on standard error
// (`fileName` names the source in it).
std::optional<std::vector<std::uint8_t>> BuildDataFile(std::istream& source,
                                                       const std::string& fileName);

}  // namespace assets
