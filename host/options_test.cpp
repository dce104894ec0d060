/*
 * Runs the option parser over tables of command lines and checks the help text against the parser.
 * Accepted lines are compared as a whole Options value, refused ones by a fragment of their
 * message. The help tests then tie the printed list to a hand-kept list of names, so an option
 * that is missing on either side shows up. Command lines are written as one string and cut at
 * spaces, which keeps each case on one row.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace host {
namespace {

// The views point into `line`, so its text must outlive them. There is no quoting: an argument in
// these tables cannot contain a space, and two spaces in a row would give an empty argument.
std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> args;
  while (!line.empty()) {
    const std::size_t space = line.find(' ');
    // Without a further space the position is npos, and substr then takes all that is left.
    args.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return args;
}

// A row names only the fields that change. The function is applied to a default Options, so the
// fields it leaves alone are checked to have kept their defaults.
struct Accepted {
  const char* args;
  std::function<void(Options&)> expect;  // what the defaults become
};

TEST(OptionsTest, AcceptsEveryOptionWithItsValue) {
  const Accepted cases[] = {
      {"", [](Options&) {}},
      {"--headless", [](Options& o) { o.headless = true; }},
      {"--headless --frames 200", [](Options& o) { o.headless = true, o.frames = 200; }},
      {"--frames=0", [](Options& o) { o.frames = 0; }},
      {"--seed 4294967295", [](Options& o) { o.seed = 4294967295u; }},
      {"--seed 0", [](Options& o) { o.seed = 0u; }},
      {"--time 23:59:59.99", [](Options& o) { o.timeOfDay = 8639999; }},
      {"--time 00:00:01", [](Options& o) { o.timeOfDay = 100; }},
      {"--time 12:30:00.05", [](Options& o) { o.timeOfDay = 4500005; }},
      {"--dir some/folder", [](Options& o) { o.dir = "some/folder"; }},
      {"--record a.jsonl", [](Options& o) { o.record = "a.jsonl"; }},
      {"--replay a.jsonl --trace b.jsonl",
       [](Options& o) { o.replay = "a.jsonl", o.trace = "b.jsonl"; }},
      {"--replay a.jsonl --no-check", [](Options& o) { o.replay = "a.jsonl", o.noCheck = true; }},
      {"--screen-at 5:a.png --screen-at=12:dir/b:c.png",
       [](Options& o) {
         // The two uses give the value in different ways, after a space and after '=', and must
         // land in one list in the order of the line.
         o.screens = {{5, "a.png"}, {12, "dir/b:c.png"}};
       }},
      {"--save-state 5:a.state --save-state=7:b.state --load-state c.state",
       [](Options& o) {
         o.saveStates = {{5, "a.state"}, {7, "b.state"}};
         o.loadState = "c.state";
       }},
      {"--fullscreen --no-aspect --integer --mute --no-pause",
       [](Options& o) {
         o.fullscreen = o.noAspect = o.integerScaling = o.mute = o.noPause = true;
       }},
      {"--scale 1", [](Options& o) { o.scale = 1; }},
      {"--scale 16", [](Options& o) { o.scale = 16; }},
      {"--volume 0", [](Options& o) { o.volume = 0; }},
      {"--volume 100", [](Options& o) { o.volume = 100; }},
      {"--wav out.wav --screenshots shots",
       [](Options& o) { o.wav = "out.wav", o.screenshots = "shots"; }},
      {"--help", [](Options& o) { o.help = true; }},
      {"-h", [](Options& o) { o.help = true; }},
      // --help answers even a line that would be refused otherwise.
      {"--trace t.jsonl --help", [](Options& o) { o.trace = "t.jsonl", o.help = true; }},
  };
  for (const Accepted& c : cases) {
    // Adds the command line of the row to any failure below, as all rows share the same checks.
    SCOPED_TRACE(c.args);
    const auto args = Split(c.args);
    std::string error;
    const auto parsed = ParseOptions(args, error);
    // ASSERT leaves the test here, because *parsed below needs a value.
    ASSERT_TRUE(parsed) << error;
    Options expected;
    c.expect(expected);
    // Compares every field through the defaulted operator==, so an option that also sets a field
    // it should not touch fails too.
    EXPECT_EQ(*parsed, expected);
  }
}

// A row's message is only a part of the error, so the wording after it can change without touching
// the table.
struct Refused {
  const char* args;
  const char* message;  // the error must contain this
};

// The rows go from unknown names through missing, malformed and out-of-range values to repeats and
// options that clash. Limits are tried one step outside, such as 17 for --scale, while the
// accepted cases above hold the limits themselves.
TEST(OptionsTest, RefusesMistakesNamingTheOption) {
  const Refused cases[] = {
      {"--bogus", "unknown option '--bogus'"},
      {"-x", "unknown option '-x'"},
      {"game.exe", "unexpected argument 'game.exe'"},
      {"--frames", "--frames needs a value"},
      {"--frames -1", "--frames: bad value '-1'"},
      {"--frames 1.5", "--frames: bad value '1.5'"},
      {"--frames 12x", "--frames: bad value '12x'"},
      {"--frames +3", "--frames: bad value '+3'"},
      {"--frames 99999999999999999999", "--frames: bad value"},
      {"--seed 4294967296", "--seed: bad value '4294967296'"},
      {"--seed -1", "--seed: bad value"},
      {"--time 24:00:00.00", "--time: bad value '24:00:00.00'"},
      {"--time 12:60:00", "--time: bad value"},
      {"--time 12:00:60", "--time: bad value"},
      {"--time 1:00:00", "--time: bad value"},
      {"--time 12:00:00.5", "--time: bad value"},
      {"--time 12-00-00", "--time: bad value"},
      {"--scale 0", "--scale: bad value '0'"},
      {"--scale 17", "--scale: bad value '17'"},
      {"--volume 101", "--volume: bad value '101'"},
      {"--volume loud", "--volume: bad value 'loud'"},
      {"--screen-at 5", "--screen-at: bad value '5'"},
      {"--screen-at 0:a.png", "--screen-at: bad value '0:a.png'"},
      {"--screen-at 5:", "--screen-at: bad value '5:'"},
      {"--screen-at x:a.png", "--screen-at: bad value"},
      {"--save-state 0:a.state", "--save-state: bad value '0:a.state'"},
      {"--save-state a.state", "--save-state: bad value 'a.state'"},
      {"--load-state a --load-state b", "--load-state is given more than once"},
      {"--record", "--record needs a value"},
      {"--record=", "--record: bad value ''"},
      {"--headless=yes", "--headless takes no value"},
      {"--seed 1 --seed 2", "--seed is given more than once"},
      {"--record a --replay b", "--record cannot be combined with --replay"},
      {"--trace t.jsonl", "--trace needs --replay"},
      {"--no-check", "--no-check needs --replay"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.args);
    const auto args = Split(c.args);
    std::string error;
    EXPECT_FALSE(ParseOptions(args, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // The program prints the error after its own name as a single line, so a line break inside it
    // would split the message.
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
}

TEST(OptionsTest, HelpListsEveryOptionOnItsOwnLine) {
  const std::string help = HelpText("splitshot");
  // Written out apart from the option table on purpose of comparison: a new option makes the count
  // at the end fail until its name is added here.
  const char* names[] = {
      "--headless",  "--frames",  "--seed",       "--time",      "--dir",        "--record",
      "--replay",    "--trace",   "--screen-at",  "--no-check",  "--fullscreen", "--scale",
      "--no-aspect", "--integer", "--volume",     "--mute",      "--wav",        "--screenshots",
      "--no-pause",  "--help",    "--save-state", "--load-state"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Each at the start of a line (after the indent), exactly once.
    const std::string start = std::string("\n  ") + name + " ";
    // The newline and indent before the name and the space after it make this match a whole name
    // at the start of a line, not a mention inside another option's description.
    const std::size_t at = help.find(start);
    // Must stop the test on failure: npos + 1 wraps to 0, and the next search would start over
    // from the beginning.
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(help.find(start, at + 1), std::string::npos);
    // And every option that is listed parses.
    std::string error;
    std::vector<std::string_view> args{name};
    // The name stands alone, so many options are refused here for want of a value or of --replay.
    // Only "unknown option" would mean that the help lists something the parser does not have.
    ParseOptions(args, error);
    EXPECT_EQ(error.find("unknown option"), std::string::npos) << error;
  }
  std::istringstream lines(help);
  std::string line;
  int optionLines = 0;
  while (std::getline(lines, line)) optionLines += line.starts_with("  --");
  // Each name was found once above, so an equal count means that the help lists no option beyond
  // those names.
  EXPECT_EQ(optionLines, static_cast<int>(std::size(names)));
}

TEST(OptionsTest, HelpListsTheKeysAfterTheOptions) {
  const std::string help = HelpText("splitshot");
  const std::size_t keys = help.find("\nkeys (in the window):\n");
  ASSERT_NE(keys, std::string::npos);
  // --help is the last row of the option table, so a heading behind it is behind all the options.
  EXPECT_GT(keys, help.find("\n  --help ")) << "after the options";
  for (const char* key : {"Left, Right", "Space, left mouse button", "+, -", "Right Shift", "Esc",
                          "Enter", "Alt+Enter, F11", "F12"}) {
    SCOPED_TRACE(key);
    // The search starts at the heading, which keeps the options' text out of it. The two spaces
    // after the key are the smallest gap HelpText leaves before a description.
    EXPECT_NE(help.find(std::string("\n  ") + key + "  ", keys), std::string::npos);
  }
}

}  // namespace
}  // namespace host
