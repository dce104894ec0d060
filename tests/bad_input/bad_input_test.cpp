// The bad-input matrix: each case's outcome, measured on the built program, must be its row of
// the table in docs/bad-input.md, so that the table cannot go stale. Whatever the case, the
// program ends by itself with a defined exit code and says why when that code is not 0.
//
//   bad_input_tests --update     measures every case and writes the table afresh
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <iostream>
#include <set>

#include "tests/bad_input/bad_inputs.h"
#include "tests/bad_input/measure.h"

namespace bad_input {
namespace {

const std::filesystem::path kTable = SPLITSHOT_BAD_INPUT_TABLE;

std::string UpdateHint() {
  return "if the change is meant, write the table afresh: bad_input_tests --update";
}

}  // namespace

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.subject << ": " << c.damage;
}

namespace {

class BadInput : public ::testing::TestWithParam<Case> {};

TEST_P(BadInput, EndsAsTheTableSays) {
  const Case& c = GetParam();
  const Measured m = Measure(c);
  const std::string row = FormatRow(m.row);

  // Exit codes: 0 an orderly end, 1 no graphics, 2 a bad command line or replay file, 3 a
  // play-back that differs, 100 and up the run-time errors.
  ASSERT_GE(m.exitCode, 0) << "ended by a signal: " << row;
  EXPECT_TRUE(m.exitCode <= 3 || (m.exitCode >= 100 && m.exitCode <= 255)) << row;
  if (m.exitCode != 0) {
    EXPECT_FALSE(m.row.message.empty()) << "no word of why: " << row;
  }
  if (m.watched) {
    // The same command line run in this process ends the same way and says the same.
    EXPECT_EQ(m.watchedExitCode, m.exitCode) << row;
    EXPECT_EQ(m.watchedConsole, m.stdoutLines) << row;
  }

  std::string error;
  const auto table = ReadTable(kTable, error);
  ASSERT_TRUE(table) << error;
  const std::string key = RowKey(row);
  const auto it = std::find_if(table->begin(), table->end(),
                               [&](const std::string& r) { return RowKey(r) == key; });
  ASSERT_NE(it, table->end()) << kTable << " has no row for this case; measured:\n"
                              << row << "\n"
                              << UpdateHint();
  EXPECT_EQ(*it, row) << kTable << " says\n"
                      << *it << "\nbut the program now gives\n"
                      << row << "\n"
                      << UpdateHint();
}

// "resim5_missing", "command_line_headless_frames_lots": letters and digits of the case.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (char c : info.param.subject + " " + info.param.damage) {
    const bool word = std::isalnum(static_cast<unsigned char>(c));
    if (word) name += c;
    if (!word && !name.empty() && name.back() != '_') name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

INSTANTIATE_TEST_SUITE_P(Matrix, BadInput, ::testing::ValuesIn(AllCases()), CaseName);

TEST(BadInputTable, HoldsOneRowForEachCaseInOrder) {
  std::string error;
  const auto table = ReadTable(kTable, error);
  ASSERT_TRUE(table) << error;
  std::vector<std::string> keys, expected;
  for (const std::string& row : *table) keys.push_back(RowKey(row));
  for (const Case& c : AllCases()) {
    expected.push_back(RowKey(FormatRow({c.subject, c.damage, "", "", "", ""})));
  }
  EXPECT_EQ(keys, expected) << UpdateHint();
}

int Update() {
  std::vector<std::string> rows;
  for (const Case& c : AllCases()) {
    rows.push_back(FormatRow(Measure(c).row));
    std::cout << rows.back() << "\n";
  }
  std::string error;
  if (!WriteTable(kTable, rows, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  std::cout << "wrote " << rows.size() << " rows to " << kTable.string() << "\n";
  return 0;
}

}  // namespace
}  // namespace bad_input

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--update") == 0) return bad_input::Update();
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
