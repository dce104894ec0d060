/*
 * Compares two texts and, when they differ, walks both line by line in step, each with its own
 * offset, to the first line that differs. The failure message then quotes a window of that line
 * from each text, or says which text ran out first.
 */
#include "tests/same_lines.h"

#include <algorithm>
#include <string>

namespace tests {

namespace {

// The line from `at` on, without its line break; `at` moves past it.
std::string_view NextLine(std::string_view text, std::size_t& at) {
  const std::size_t end = std::min(text.find('\n', at), text.size());
  const std::string_view line = text.substr(at, end - at);
  // Without a final line break this lands at size() + 1, where substr would throw, so callers test
  // `at` against the size first.
  at = end + 1;
  return line;
}

// Some of the line around `column`: state lines run to thousands of characters.
std::string Around(std::string_view line, std::size_t column) {
  constexpr std::size_t kBefore = 40, kAfter = 80;
  // The test keeps the unsigned subtraction from wrapping; column 100 shows characters 60 to 179.
  const std::size_t from = column > kBefore ? column - kBefore : 0;
  std::string shown(from > 0 ? "..." : "");
  shown += line.substr(from, kBefore + kAfter);
  if (from + kBefore + kAfter < line.size()) shown += "...";
  return shown;
}

}  // namespace

::testing::AssertionResult SameLines(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t a = 0, e = 0;
  for (int number = 1;; ++number) {
    // Every line matched yet the texts differ, as with "a\n" and "a": both offsets reach 2.
    if (a >= actual.size() && e >= expected.size()) {
      return ::testing::AssertionFailure() << "only one of the texts ends with a line break";
    }
    if (a >= actual.size() || e >= expected.size()) {
      return ::testing::AssertionFailure()
             << "line " << number << ": "
             << (a >= actual.size() ? "the text ends, where expected is\n  "
                                    : "expected ends, where the text has\n  ")
             << Around(a >= actual.size() ? NextLine(expected, e) : NextLine(actual, a), 0);
    }
    const std::string_view got = NextLine(actual, a), want = NextLine(expected, e);
    if (got == want) continue;
    // Given both ends, mismatch also stops where the shorter line runs out.
    const auto parted = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    const auto column = static_cast<std::size_t>(parted.first - got.begin());
    return ::testing::AssertionFailure()
           << "line " << number << " differs from column " << column + 1 << ":\n  expected "
           << Around(want, column) << "\n  actual   " << Around(got, column);
  }
}

}  // namespace tests
