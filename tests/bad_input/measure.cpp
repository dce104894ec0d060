#include "tests/bad_input/measure.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "host/replay/replay_file.h"
#include "tests/bad_input/program_run.h"
#include "tests/bad_input/screen_text.h"

namespace bad_input {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStartLine = "Palet hatasi var...";
// "Bölüm 1 : BITTI" in code page 437.
constexpr std::string_view kLevelCaption = "B\x94l\x81m 1 : BITTI";

// A folder of its own for the case, with a copy of the data folder; removed with the object.
class WorkFolder {
 public:
  WorkFolder() {
    std::string pattern = (fs::temp_directory_path() / "splitshot_bad_input_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in /tmp");
    path_ = pattern;
    fs::copy(SPLITSHOT_DATA_DIR, path_ / "data", fs::copy_options::recursive);
  }
  ~WorkFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

// The disc of the smallest ball, drawn over the top-left corner after the pictures are loaded.
bool OnDisc(int x, int y) {
  return x >= 6 && x <= 14 && y >= 6 && y <= 14;
}

// The two bars, drawn in every frame.
bool OnBars(int x, int y) {
  return (x >= 100 && x <= 103 && y >= 50 && y <= 100) ||
         (x >= 200 && x <= 300 && y >= 100 && y <= 103);
}

std::string EndText(const fs::path& trace) {
  std::string error;
  const auto replay = host::LoadReplay(trace, error);
  if (!replay) return "";
  if (!replay->end) return "no end line";
  std::string text(host::EndName(replay->end->kind));
  if (replay->end->error) text.append(" ").append(std::to_string(*replay->end->error));
  if (replay->end->kind == host::EndKind::Exit && replay->end->exit) {
    text.append(" ").append(std::to_string(*replay->end->exit));
  }
  return text;
}

// The picture loader's caption as a person sees it: its text is read from the palette indices
// of its pixels, and it is visible only where its colour is not its box's.
std::string CaptionText(const Screen& screen, const pc::RgbPalette& palette) {
  const std::string caption = ReadBuiltInText(screen, 0, 0, 16, OnDisc);
  if (caption.empty()) return "";
  constexpr int kBoxColour = 0;
  int ink = kBoxColour;
  for (int y = 0; y < 8 && ink == kBoxColour; ++y) {
    for (int x = 0; x < 16 * 8 && ink == kBoxColour; ++x) {
      if (!OnDisc(x, y)) ink = screen[static_cast<std::size_t>(y) * 320 + x];
    }
  }
  const std::string drawn = "caption \"" + caption + "\" in colour " + std::to_string(ink);
  if (palette[ink] != palette[kBoxColour]) return drawn;
  const bool black = palette[kBoxColour] == pc::Rgb{0, 0, 0};
  return "nothing in the top-left corner (" + drawn +
         (black ? ", black on its black box)" : ", the colour of its box)");
}

std::string ScreenText(const WatchedRun& run, bool levelEnded) {
  std::string text;
  if (run.firstScreen) text = CaptionText(*run.firstScreen, run.firstPalette);
  if (levelEnded && run.lastScreen) {
    // Centred on (159, 99): in the built-in font 15 cells of 8 x 8 from (99, 95).
    std::string level;
    if (ReadBuiltInText(*run.lastScreen, 99, 95, 15, OnBars) == kLevelCaption) {
      level = "level caption in the built-in font";
    } else if (InkHeight(*run.lastScreen, 20, 40, 299, 160, OnBars) > 8) {
      level = "level caption in the stroked font";
    } else {
      level = "no level caption on the screen";
    }
    text += (text.empty() ? "" : "; ") + level;
  }
  return text;
}

}  // namespace

Measured Measure(const Case& c) {
  WorkFolder work;
  const std::vector<std::string> args = c.prepare(work.path());
  const ProgramOutcome program = RunBuiltProgram(args, work.path());

  Measured m;
  m.exitCode = program.exitCode;
  m.stdoutLines = Lines(program.out);
  m.row.subject = c.subject;
  m.row.damage = c.damage;
  m.row.exit = program.hung     ? "hung, killed"
               : program.signal ? "signal " + std::to_string(program.signal)
                                : std::to_string(program.exitCode);
  std::vector<std::string> said = m.stdoutLines;
  if (!said.empty() && said.front() == kStartLine) said.erase(said.begin());
  for (const std::string& line : Lines(program.err)) said.push_back(line);
  for (std::string line : said) {
    ReplaceAll(line, work.path().string(), "DIR");
    m.row.message += (m.row.message.empty() ? "" : "<br>") + line;
  }

  // A run that hung there would hang here too.
  if (c.playsLevel && !program.hung) {
    m.row.end = EndText(work.path() / "trace.jsonl");
    const WatchedRun watched = RunWatched(args);
    m.watched = true;
    m.watchedExitCode = watched.exitCode;
    m.watchedConsole = watched.console;
    m.row.screen = ScreenText(watched, m.row.end == "level");
  }
  return m;
}

}  // namespace bad_input
