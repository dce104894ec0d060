/*
 * Turns the command line into an Options value and writes the help text from the same table. Each
 * row of that table carries a function that checks a value and stores it; the parser finds the row
 * for an argument, works out where its value stands and calls the function. Rules between options
 * are checked after the last argument. A failure travels up as false or nullopt with a text beside
 * it, and the first one ends the parse.
 */
#include "host/options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace host {

namespace {

// A whole decimal number within [min, max], nothing else in the text.
std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t min,
                                         std::int64_t max) {
  std::int64_t value = 0;
  // A minus sign is let through to from_chars, so "-1" is read as a number and then fails a range
  // that starts at 0 or 1.
  if (text.empty() || text.front() == '+') return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: ec reports text without digits and numbers beyond 64 bits, while the
  // end pointer catches "12x" and "1.5", where from_chars stops early and still reports success.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < min || value > max) return std::nullopt;
  return value;
}

// One row of the table. Whether `argument` is empty decides if the parser looks for a value at
// all; its text is also what the help and the "needs a value" message show.
struct OptionDef {
  std::string_view name;
  std::string_view argument;  // empty for a switch
  std::string_view help;
  // When false, a second use is refused. The rows that set it append to a vector, so a later use
  // adds to the earlier ones instead of replacing them.
  bool repeatable = false;
  // Stores the value; returns false (and may set `why`) when the value is not acceptable.
  std::function<bool(Options&, std::string_view value, std::string& why)> apply;
};

// Sets no `why`, so a refused path is reported as a bad value without an "expected" part. Only the
// empty text is refused, as from "--record="; whether the file exists is not looked at here.
bool Path(std::optional<std::filesystem::path>& into, std::string_view value) {
  if (value.empty()) return false;
  into = std::filesystem::path(value);
  return true;
}

constexpr std::int64_t kMaxInt64 = std::numeric_limits<std::int64_t>::max();

// N:FILE, a frame number from 1 and a file.
bool FrameAndFile(std::vector<ScreenAt>& into, std::string_view v, std::string& why) {
  // Set before the checks so that each failing return has it; the parser reads it only after a
  // false result.
  why = "a frame number from 1 and a file name, as N:FILE";
  // The first colon splits, so the file name may hold more of them: "12:dir/b:c.png" is frame 12
  // and the file "dir/b:c.png".
  const std::size_t colon = v.find(':');
  // This refuses "5" and "5:". A missing number, as in ":a.png", is left to ParseInteger, which
  // refuses empty text.
  if (colon == std::string_view::npos || colon + 1 == v.size()) return false;
  const auto n = ParseInteger(v.substr(0, colon), 1, kMaxInt64);
  if (!n) return false;
  into.push_back({*n, std::filesystem::path(v.substr(colon + 1))});
  return true;
}

// Built on the first call and kept until the program ends, so the parser may hold pointers to
// rows. The order of the rows is the order of the help. A switch's function returns the value of
// its assignment, which is true and so counts as accepted.
const std::vector<OptionDef>& Definitions() {
  static const std::vector<OptionDef> definitions = {
      {"--headless", "", "run without a window, in simulated time, as fast as the machine can",
       false, [](Options& o, std::string_view, std::string&) { return o.headless = true; }},
      {"--frames", "N", "stop after N frames, exit code 0", false,
       [](Options& o, std::string_view v, std::string& why) {
         why = "a number of frames, 0 or more";
         // The assignment yields the optional, so bool() asks whether a number was stored and not
         // whether it differs from zero: "--frames 0" is accepted.
         return bool(o.frames = ParseInteger(v, 0, kMaxInt64));
       }},
      {"--seed", "N",
       "the random generator's state after start-up seeded it (0 to 4294967295; replaces a "
       "replay's)",
       false,
       [](Options& o, std::string_view v, std::string& why) {
         why = "a number from 0 to 4294967295";
         const auto n = ParseInteger(v, 0, 0xFFFFFFFF);
         // The range check has already bounded the 64-bit number, so the cast loses nothing.
         if (n) o.seed = static_cast<std::uint32_t>(*n);
         return n.has_value();
       }},
      {"--time", "HH:MM:SS.hh", "the time of day when the machine starts (default: the host's)",
       false,
       [](Options& o, std::string_view v, std::string& why) {
         why = "a time of day HH:MM:SS.hh, 00:00:00.00 to 23:59:59.99";
         return bool(o.timeOfDay = ParseTimeOfDay(v));
       }},
      {"--dir", "DIR", "the folder that is the program's current directory (default: its data)",
       false, [](Options& o, std::string_view v, std::string&) { return Path(o.dir, v); }},
      {"--record", "FILE", "record the run as a replay file", false,
       [](Options& o, std::string_view v, std::string&) { return Path(o.record, v); }},
      {"--replay", "FILE", "play a replay file back and check the run against it", false,
       [](Options& o, std::string_view v, std::string&) { return Path(o.replay, v); }},
      {"--trace", "FILE", "while playing back, write the run as --record would", false,
       [](Options& o, std::string_view v, std::string&) { return Path(o.trace, v); }},
      {"--no-check", "", "play a replay's inputs back without checking its sounds, state and end",
       false, [](Options& o, std::string_view, std::string&) { return o.noCheck = true; }},
      {"--screen-at", "N:FILE", "write the screen of frame N as an indexed PNG (repeatable)", true,
       [](Options& o, std::string_view v, std::string& why) {
         return FrameAndFile(o.screens, v, why);
       }},
      {"--save-state", "N:FILE",
       "write the state of frame N, the moment its screen shows, as a state file (repeatable)",
       true,
       [](Options& o, std::string_view v, std::string& why) {
         return FrameAndFile(o.saveStates, v, why);
       }},
      {"--load-state", "FILE", "start the run from a state file instead of the program's start",
       false, [](Options& o, std::string_view v, std::string&) { return Path(o.loadState, v); }},
      {"--fullscreen", "", "start in a full-screen window", false,
       [](Options& o, std::string_view, std::string&) { return o.fullscreen = true; }},
      {"--scale", "N",
       "window size as N times the 4:3 picture, 320 x 240 (320 x 200 with --no-aspect); "
       "1 to 16, as far as the desktop holds it",
       false,
       [](Options& o, std::string_view v, std::string& why) {
         why = "a whole number from 1 to 16";
         const auto n = ParseInteger(v, 1, 16);
         if (n) o.scale = static_cast<int>(*n);
         return n.has_value();
       }},
      {"--no-aspect", "", "show square pixels instead of the 4:3 picture of the monitor", false,
       [](Options& o, std::string_view, std::string&) { return o.noAspect = true; }},
      {"--integer", "", "scale the play-field by whole multiples only (the text screen stays 4:3)",
       false, [](Options& o, std::string_view, std::string&) { return o.integerScaling = true; }},
      {"--no-pause", "", "keep running when the window loses the keyboard focus or is minimised",
       false, [](Options& o, std::string_view, std::string&) { return o.noPause = true; }},
      {"--volume", "0..100", "loudness of the PC speaker (default 50)", false,
       [](Options& o, std::string_view v, std::string& why) {
         why = "a whole number from 0 to 100";
         const auto n = ParseInteger(v, 0, 100);
         if (n) o.volume = static_cast<int>(*n);
         return n.has_value();
       }},
      {"--mute", "", "no sound", false,
       [](Options& o, std::string_view, std::string&) { return o.mute = true; }},
      {"--wav", "FILE", "write the PC speaker's sound to a WAV file", false,
       [](Options& o, std::string_view v, std::string&) { return Path(o.wav, v); }},
      {"--screenshots", "DIR", "the folder for screenshots taken with a key in the window", false,
       [](Options& o, std::string_view v, std::string&) { return Path(o.screenshots, v); }},
      {"--help", "", "show this list and exit", false,
       [](Options& o, std::string_view, std::string&) { return o.help = true; }},
  };
  return definitions;
}

// The quotes keep an empty value visible in a message: "--record=" is reported as ''.
std::string Quoted(std::string_view text) {
  return std::string("'").append(text).append("'");
}

}  // namespace

// Works on fixed positions, so a single-digit hour such as "1:00:00" fails by its length. The
// result runs from 0 to 8639999, the latter for 23:59:59.99.
std::optional<std::int64_t> ParseTimeOfDay(std::string_view text) {
  // HH:MM:SS or HH:MM:SS.hh, two digits each.
  if (text.size() != 8 && text.size() != 11) return std::nullopt;
  // The length test above must come first: it makes indexes 2 and 5 valid, and text[8] is read
  // only in the long form.
  if (text[2] != ':' || text[5] != ':' || (text.size() == 11 && text[8] != '.')) {
    return std::nullopt;
  }
  // Reads the two digits that start at `at`. Testing the characters by hand refuses signs and
  // spaces, and as two digits cannot be negative only an upper limit is needed.
  auto two = [&](std::size_t at, int max) -> std::optional<int> {
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
    const int v = (a - '0') * 10 + (b - '0');
    if (v > max) return std::nullopt;
    return v;
  };
  const auto h = two(0, 23), m = two(3, 59), s = two(6, 59);
  // The short form gets a present 0 here, so the test below can treat a missing value as an error
  // in both forms.
  const auto hs = text.size() == 11 ? two(9, 99) : std::optional<int>(0);
  if (!h || !m || !s || !hs) return std::nullopt;
  // For 12:30:00.05, (12 * 60 + 30) * 60 is 45000 seconds; times 100 plus 5 gives 4500005.
  return ((*h * 60 + *m) * 60 + *s) * 100LL + *hs;
}

// Reads the arguments once from left to right. Options are stored as they are met, but a mistake
// returns nullopt, so the caller never sees a half-filled result.
std::optional<Options> ParseOptions(std::span<const std::string_view> args, std::string& error) {
  Options options;
  std::vector<std::string_view> seen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::optional<std::string_view> inlineValue;
    // Replaced before the lookup, so "-h --help" counts as the same option given twice.
    if (arg == "-h") arg = "--help";
    // Only the first '=' splits, so a value may contain others. An argument without the leading
    // "--" is left whole and appears whole in the error.
    if (const std::size_t eq = arg.find('=');
        arg.starts_with("--") && eq != std::string_view::npos) {
      inlineValue = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    const OptionDef* def = nullptr;
    // The names in the table are unique, so letting the scan run on after a match changes nothing.
    for (const OptionDef& s : Definitions()) {
      if (s.name == arg) def = &s;
    }
    if (!def) {
      error = arg.starts_with("-") ? "unknown option " + Quoted(arg) + " (see --help)"
                                   : "unexpected argument " + Quoted(arg) + " (see --help)";
      return std::nullopt;
    }
    if (!def->repeatable) {
      // The table's name is compared, without any "=value", so "--seed 1 --seed=2" is caught as a
      // repeat.
      for (std::string_view name : seen) {
        if (name == def->name) {
          error = std::string(def->name) + " is given more than once";
          return std::nullopt;
        }
      }
      seen.push_back(def->name);
    }
    std::string_view value;
    if (def->argument.empty()) {
      // The test is for a present value, not a non-empty one, so "--headless=" is refused as well
      // as "--headless=yes".
      if (inlineValue) {
        error = std::string(def->name) + " takes no value";
        return std::nullopt;
      }
    } else if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like. That is how "--frames -1" reaches the
      // range check and gets a message about its value. Advancing i keeps the loop from reading
      // the value as an option.
      value = args[++i];
    } else {
      error = std::string(def->name) + " needs a value: " + std::string(def->argument);
      return std::nullopt;
    }
    std::string why;
    // `why` starts empty for each option, so the "expected" part comes only from the function that
    // has just refused the value.
    if (!def->apply(options, value, why)) {
      error = std::string(def->name) + ": bad value " + Quoted(value);
      if (!why.empty()) error += ", expected " + why;
      return std::nullopt;
    }
  }
  // Help skips the rules between options below, so "--trace t.jsonl --help" succeeds. It does not
  // excuse mistakes found in the loop, such as an unknown option.
  if (options.help) return options;
  // These rules wait for the whole line to be read, which lets the options come in either order:
  // --trace may stand before the --replay it needs.
  if (options.record && options.replay) {
    error = "--record cannot be combined with --replay (--trace records a play-back)";
    return std::nullopt;
  }
  if (options.trace && !options.replay) {
    error = "--trace needs --replay";
    return std::nullopt;
  }
  if (options.noCheck && !options.replay) {
    error = "--no-check needs --replay";
    return std::nullopt;
  }
  return options;
}

// The game's keys, and the window's own.
constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
    {"Left, Right", "move"},
    {"Space, left mouse button", "fire"},
    {"+, -", "game speed up, down"},
    {"Right Shift", "slow motion, until + or - is pressed"},
    {"Esc", "quit (not at game over)"},
    {"Enter", "leave, after the game is over"},
    {"Alt+Enter, F11", "full screen on and off"},
    {"F12", "save a screenshot"},
    {"F5, F7", "save the state of this moment, put it back"},
    {"Backspace (held)", "rewind"},
};

// Goes over the rows twice: first to find the widest left column, then to write the lines with
// that padding.
std::string HelpText(std::string_view program) {
  std::string text = "usage: " + std::string(program) + " [options]\n\noptions:\n";
  std::size_t width = 0;
  for (const OptionDef& s : Definitions()) {
    // The extra 1 is the space between name and argument: "--frames N" takes 8 + 1 + 1 = 10. It
    // must match how `left` is put together below.
    width = std::max(width, s.name.size() + (s.argument.empty() ? 0 : s.argument.size() + 1));
  }
  // The keys share the column width, so both lists line up.
  for (const auto& [keys, what] : kKeys) width = std::max(width, keys.size());
  // `width` must already cover every left text, because the subtraction is unsigned and would wrap
  // for a longer one. The widest entry still gets two spaces before its description.
  auto line = [&](std::string_view left, std::string_view right) {
    text += "  " + std::string(left) + std::string(width - left.size() + 2, ' ') +
            std::string(right) + "\n";
  };
  for (const OptionDef& s : Definitions()) {
    std::string left = std::string(s.name);
    if (!s.argument.empty()) left.append(" ").append(s.argument);
    line(left, s.help);
  }
  text += "\nkeys (in the window):\n";
  for (const auto& [keys, what] : kKeys) line(keys, what);
  return text;
}

}  // namespace host
