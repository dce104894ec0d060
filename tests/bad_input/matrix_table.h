// The table of docs/bad-input.md: one row per case of the matrix, as the tests measure it. The
// document holds the table between two marker lines; the rest of it is written by hand.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bad_input {

struct Row {
  std::string subject, damage;  // which case
  std::string message;          // what the program wrote on the console and standard error
  std::string screen;           // what the screen showed of it
  std::string end;              // how the recorded run ended (its trace's end line)
  std::string exit;             // the exit code
};

// "| subject | damage | message | screen | end | exit |", each cell escaped, "—" for empty ones.
std::string FormatRow(const Row& row);
// The first two cells of a formatted row: which case it is.
std::string RowKey(const std::string& formatted);

// The table's rows in the document (without its heading lines); nothing, with `error` set, when
// the document or its markers are missing.
std::optional<std::vector<std::string>> ReadTable(const std::filesystem::path& doc,
                                                  std::string& error);
// Puts `rows` in place of the table's rows.
bool WriteTable(const std::filesystem::path& doc, const std::vector<std::string>& rows,
                std::string& error);

}  // namespace bad_input
