// A value read from a replay file, quoted for a message on the user's terminal: control
// characters (C0, DEL, C1) and bytes that are not UTF-8 are escaped as \xNN, and a long value is
// cut at 80 characters with "…", so that no file can clear the screen or print megabytes.
#pragma once

#include <string>
#include <string_view>

namespace host {

std::string QuotedValue(std::string_view value);

}  // namespace host
