/*
 * Turns measured cases into Markdown table rows, and reads or replaces the rows held between two
 * marker lines of a document. Reading and writing both go through Load, which splits the text into
 * what precedes the table, its rows and what follows. WriteTable joins the outer parts, unchanged,
 * around a fresh heading and the new rows.
 */
#include "tests/bad_input/matrix_table.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace bad_input {

namespace {

constexpr std::string_view kBegin = "<!-- bad-input table: begin -->";
constexpr std::string_view kEnd = "<!-- bad-input table: end -->";
constexpr std::string_view kHeading =
    "| file | damage | message | on the screen | end of the run | exit code |\n"
    "|---|---|---|---|---|---|\n";

std::string Cell(const std::string& text) {
  if (text.empty()) return "—";
  std::string cell;
  for (char c : text) {
    // A bare bar would end the cell in Markdown; RowKey relies on this backslash to tell cell text
    // from a border.
    if (c == '|') cell += '\\';
    cell += c;
  }
  return cell;
}

struct Document {
  std::string before, after;  // up to and with the begin marker's line; from the end marker on
  std::vector<std::string> rows;
};

std::optional<Document> Load(const std::filesystem::path& doc, std::string& error) {
  std::ifstream in(doc, std::ios::binary);
  if (!in) {
    error = "cannot read " + doc.string();
    return std::nullopt;
  }
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  const std::size_t begin = text.find(kBegin), end = text.find(kEnd);
  // Both searches start at the top of the text, so the markers' order needs its own check.
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    error = doc.string() + " has no table markers (" + std::string(kBegin) + ")";
    return std::nullopt;
  }
  Document d;
  const std::size_t bodyStart = text.find('\n', begin) + 1;
  d.before = text.substr(0, bodyStart);
  d.after = text.substr(end);
  std::istringstream body(text.substr(bodyStart, end - bodyStart));
  std::string line;
  while (std::getline(body, line)) {
    // The heading's second line begins "|-" and fails this test, so only its first line is left to
    // remove below.
    if (line.starts_with("| ")) d.rows.push_back(line);
  }
  // The heading is not a row.
  if (!d.rows.empty() && kHeading.starts_with(d.rows.front())) d.rows.erase(d.rows.begin());
  return d;
}

}  // namespace

std::string FormatRow(const Row& row) {
  return "| " + Cell(row.subject) + " | " + Cell(row.damage) + " | " + Cell(row.message) + " | " +
         Cell(row.screen) + " | " + Cell(row.end) + " | " + Cell(row.exit) + " |";
}

std::string RowKey(const std::string& formatted) {
  std::size_t bars = 0, at = 0;
  while (at < formatted.size()) {
    // The third unescaped bar closes the second cell: "| a\|x | b | c |" gives "| a\|x | b |".
    // With fewer bars the whole string is the key.
    if (formatted[at] == '|' && (at == 0 || formatted[at - 1] != '\\') && ++bars == 3) break;
    ++at;
  }
  return formatted.substr(0, at + 1);
}

std::optional<std::vector<std::string>> ReadTable(const std::filesystem::path& doc,
                                                  std::string& error) {
  auto d = Load(doc, error);
  if (!d) return std::nullopt;
  return d->rows;
}

bool WriteTable(const std::filesystem::path& doc, const std::vector<std::string>& rows,
                std::string& error) {
  auto d = Load(doc, error);
  if (!d) return false;
  std::string text = d->before + std::string(kHeading);
  for (const std::string& row : rows) text += row + "\n";
  text += d->after;
  // Opening with trunc empties the document, so Load must have read it before this point.
  std::ofstream out(doc, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) {
    error = "cannot write " + doc.string();
    return false;
  }
  return true;
}

}  // namespace bad_input
