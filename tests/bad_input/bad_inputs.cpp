/*
 * Builds the list of bad inputs the program is tried with: damaged data files, replay files, state
 * files and command lines. A case holds a subject, a description of the damage, and a function
 * that is run later with the case's own folder and returns the program's arguments. The data file
 * cases damage a file already in the folder's data subfolder, most of the replay and state cases
 * write a file beside it, and the command line cases just fill in the folder's name. AllCases
 * joins them in a fixed order, which the table of expected outcomes follows.
 */
#include "tests/bad_input/bad_inputs.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/bgi_driver.h"
#include "platform/graph_data_file.h"
#include "platform/stroked_font.h"

namespace bad_input {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void WriteText(const fs::path& file, const std::string& text) {
  Write(file, Bytes(text.begin(), text.end()));
}

Bytes FirstBytes(const Bytes& bytes, std::size_t n) {
  return Bytes(bytes.begin(),
               bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

// What is done to the file.
using Damage = std::function<void(const fs::path& file)>;

// Larger than DOS can hold: its size does not fit the 32-bit file size.
void Huge(const fs::path& f) {
  // Growing the file keeps its own bytes at the front, and the rest reads as zeros. 4,294,967,295
  // is 2^32 - 1, which a signed 32-bit number would take for -1.
  fs::resize_file(f, 4294967295u);
}

// Opened for reading, it would wait for a writer that never comes.
void NamedPipe(const fs::path& f) {
  // mkfifo refuses a name that exists, so the file goes first.
  fs::remove(f);
  if (mkfifo(f.c_str(), 0644) != 0) throw std::runtime_error("cannot make " + f.string());
}

struct FileDamage {
  std::string name;
  Damage damage;
};

std::vector<FileDamage> PictureDamages() {
  return {
      {"missing", [](const fs::path& f) { fs::remove(f); }},
      {"empty", [](const fs::path& f) { Write(f, {}); }},
      {"one byte", [](const fs::path& f) { Write(f, FirstBytes(Read(f), 1)); }},
      {"header only (4 bytes)", [](const fs::path& f) { Write(f, FirstBytes(Read(f), 4)); }},
      {"header claiming 256 x 256, its own pixels after it",
       [](const fs::path& f) {
         Bytes b = Read(f);
         // Two little-endian words of 255, which the case's name counts as 256: the words hold
         // each side less one. The pixels after them stay as they were.
         b[0] = b[2] = 0xFF;
         b[1] = b[3] = 0;
         Write(f, b);
       }},
      {"70,000 bytes, longer than any buffer",
       [](const fs::path& f) {
         Bytes b = Read(f);
         b.resize(70000, 0xA5);
         Write(f, b);
       }},
      {"4 GiB less one byte (a sparse file)", Huge},
      {"a directory",
       [](const fs::path& f) {
         fs::remove(f);
         fs::create_directory(f);
       }},
      {"a named pipe without a writer", NamedPipe},
      {"read-only (chmod a-w)",
       [](const fs::path& f) {
         fs::permissions(f,
                         fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       }},
  };
}

std::vector<FileDamage> DriverDamages() {
  return {
      {"missing", [](const fs::path& f) { fs::remove(f); }},
      {"empty", [](const fs::path& f) { Write(f, {}); }},
      {"foreign (the font file in its place)",
       [](const fs::path& f) {
         fs::copy_file(f.parent_path() / "SANS.CHR", f, fs::copy_options::overwrite_existing);
       }},
      {"truncated (its last byte cut off)",
       [](const fs::path& f) {
         const Bytes b = Read(f);
         Write(f, FirstBytes(b, b.size() - 1));
       }},
      {"one byte changed",
       [](const fs::path& f) {
         Bytes b = Read(f);
         b[b.size() / 2] ^= 0x01;
         Write(f, b);
       }},
      {"a valid driver file whose mode 0 is 640 x 480",
       [](const fs::path& f) {
         // Changed through the parser and the serializer, not byte by byte, so that the result is
         // again a driver file in due form and differs in the size of mode 0.
         pc::BgiDriver driver = *pc::ParseBgiDriver(Read(f));
         driver.modes[0].width = 640;
         driver.modes[0].height = 480;
         Write(f, pc::SerializeBgiDriver(driver));
       }},
      {"a directory",
       [](const fs::path& f) {
         fs::remove(f);
         fs::create_directory(f);
       }},
      {"a named pipe without a writer", NamedPipe},
  };
}

// A font that passes every check but draws the level caption thousands of times larger than the
// screen, with as many strokes as the library reads: the caption must still be drawn at once.
Bytes HostileFont() {
  const std::string caption = "B\x94l\x81m 1 : BITTI";
  std::vector<int> codes;
  // char may be signed, so the cast keeps codes above 127 from becoming negative indices into the
  // glyphs.
  for (char c : caption) codes.push_back(static_cast<std::uint8_t>(c));
  std::sort(codes.begin(), codes.end());
  // unique drops only neighbouring equals, hence the sort. The caption leaves 10 different codes.
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  // Each point is 3 bytes; the library reads files of up to 1 MiB.
  const std::size_t points = ((1 << 20) - 64) / 3 / codes.size() - 2;
  pc::StrokedFont font;
  font.capHeight = 127;
  font.descent = -128;
  font.scaleNum = 255;
  font.scaleDen = 1;
  for (int code : codes) {
    auto& glyph = font.glyphs[code];
    glyph.present = true;
    glyph.width = 255;
    for (std::size_t i = 0; i < points; ++i) {
      // Consecutive points lie in opposite corners, 255 units apart each way; at 255 pixels to a
      // unit, one stroke spans 65,025 pixels each way.
      const auto v = static_cast<std::int8_t>(i % 2 ? 127 : -128);
      glyph.strokes.push_back({v, v, i > 0});
    }
  }
  return pc::SerializeStrokedFont(font);
}

std::vector<FileDamage> FontDamages() {
  return {
      {"missing", [](const fs::path& f) { fs::remove(f); }},
      {"empty", [](const fs::path& f) { Write(f, {}); }},
      {"truncated (the first half)",
       [](const fs::path& f) {
         const Bytes b = Read(f);
         Write(f, FirstBytes(b, b.size() / 2));
       }},
      {"glyph data pointing outside the file (its last glyph claims 1,000 more points, the "
       "check value made to match)",
       [](const fs::path& f) {
         // The body ends with the last glyph's points: its count of points, 3 bytes per point
         // before them, is raised past the end of the file, and the check value made to match.
         pc::StrokedFont font = *pc::ParseStrokedFont(Read(f));
         // Counts down to the highest glyph present, the one whose points end the body; the font
         // must have at least one, or the index would run below 0.
         int last = 255;
         while (!font.glyphs[last].present) --last;
         const std::size_t points = font.glyphs[last].strokes.size();
         Bytes b = pc::SerializeStrokedFont(font);
         // From the end back: 4 bytes of check value, 3 for each point, 2 for the count. A
         // 500-byte file with 20 points in the last glyph gives 500 - 4 - 60 - 2 = 434.
         const std::size_t at = b.size() - 4 - 3 * points - 2;
         const std::size_t claimed = points + 1000;
         b[at] = static_cast<std::uint8_t>(claimed);
         b[at + 1] = static_cast<std::uint8_t>(claimed >> 8);
         // The old check value has to go first, since the new one is reckoned over the body alone.
         b.resize(b.size() - 4);
         const std::uint32_t crc = pc::Crc32(b);
         for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
         Write(f, b);
       }},
      {"foreign (the driver file in its place)",
       [](const fs::path& f) {
         fs::copy_file(f.parent_path() / "SVGA256.BGI", f, fs::copy_options::overwrite_existing);
       }},
      {"4 GiB less one byte (a sparse file)", Huge},
      {"hostile: 1 MiB of strokes across the level caption's glyphs, 255 pixels to a unit",
       [](const fs::path& f) { Write(f, HostileFont()); }},
      {"a directory",
       [](const fs::path& f) {
         fs::remove(f);
         fs::create_directory(f);
       }},
      {"a named pipe without a writer", NamedPipe},
  };
}

void AddFileCases(std::vector<Case>& cases, const std::string& file,
                  const std::vector<FileDamage>& damages) {
  for (const FileDamage& d : damages) {
    // The function runs after the list of damages is gone, so it holds the name and the damage by
    // value. The damage is done first, then the command line of the level play-back is returned.
    cases.push_back({"`" + file + "`", d.name,
                     [file, damage = d.damage](const fs::path& work) {
                       damage(work / "data" / file);
                       return LevelArgs(work);
                     },
                     true});
  }
}

// A good first line, so that a text built on it goes wrong in a later line, if at all.
const std::string kHeader = "{\"splitshot\":\"replay\",\"version\":1,\"seed\":1}\n";

// A replay file case: the text of the file.
Case ReplayCase(std::string damage, std::string text) {
  return {"replay file", std::move(damage), [text = std::move(text)](const fs::path& work) {
            WriteText(work / "replay.jsonl", text);
            return std::vector<std::string>{"--headless", "--dir", (work / "data").string(),
                                            "--replay", (work / "replay.jsonl").string()};
          }};
}

// "DIR" in an argument stands for the case's folder.
std::vector<std::string> InFolder(std::vector<std::string> args, const fs::path& work) {
  // The list is a copy, so the caller's keeps its DIR for the next folder. One DIR per argument is
  // replaced, wherever it stands: 5:DIR/s.png becomes 5:, the folder and /s.png.
  for (std::string& a : args) {
    if (const auto at = a.find("DIR"); at != std::string::npos) a.replace(at, 3, work.string());
  }
  return args;
}

// A replay file case whose command line goes on with `more` (outputs beside the replay).
Case ReplayCaseWith(std::string damage, std::string text, std::vector<std::string> more) {
  return {"replay file", std::move(damage),
          [text = std::move(text), more = std::move(more)](const fs::path& work) {
            WriteText(work / "replay.jsonl", text);
            std::vector<std::string> args{"--headless", "--dir", (work / "data").string(),
                                          "--replay", (work / "replay.jsonl").string()};
            for (std::string& a : InFolder(more, work)) args.push_back(std::move(a));
            return args;
          }};
}

// A command line case: the arguments after the program's name; "DIR" stands for the case's
// folder.
std::string ReadBytes(const fs::path& file) {
  // The whole file as a string, for the code that edits states. A file that cannot be opened gives
  // an empty string, where Read throws.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The state file of frame 20 of a seeded game, made by the game as built, and its parts (see
// docs/state-format.md).
constexpr std::size_t kStateHeader = 22;
// Makes a changed state consistent again: the CRC-32 of all that follows the 22-byte header goes
// into bytes 18 to 21, low byte first. The header itself is not covered, so a changed version or
// length needs no call. The state must be at least 22 bytes long, or the subtraction wraps.
void SetCrc(std::string& state) {
  const auto* data = reinterpret_cast<const Bytef*>(state.data() + kStateHeader);
  const uLong crc =
      crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(state.size() - kStateHeader));
  for (int i = 0; i < 4; ++i) state[18 + i] = static_cast<char>(crc >> (8 * i) & 0xFF);
}

// A case that starts from the good state damaged by `damage` (or, for a null one, another file
// in the place of a state).
Case StateCase(std::string damage, std::function<void(std::string&)> change,
               std::string file = "work.state") {
  return {"state file", std::move(damage),
          [change = std::move(change), file = std::move(file)](const fs::path& work) {
            // A null change writes nothing, and `file` then names something that is there already
            // or is missing.
            if (change) {
              std::string state = ReadBytes(SPLITSHOT_GOOD_STATE);
              change(state);
              WriteText(work / file, state);
            }
            const std::string path = file.find("DIR") != std::string::npos
                                         ? InFolder({file}, work)[0]
                                         : (work / file).string();
            return std::vector<std::string>{
                "--headless", "--dir", (work / "data").string(), "--load-state", path,
                "--frames",   "40"};
          }};
}

// Where `name` (a code name) begins in a state.
std::size_t NameAt(const std::string& state, const std::string& name) {
  const std::size_t at = state.find(name);
  // Without this, the callers' offsets would be added to npos and the change would land on a wrong
  // byte.
  if (at == std::string::npos) throw std::runtime_error("no " + name + " in the good state");
  return at;
}

void AddStateCases(std::vector<Case>& cases) {
  // An empty function, not a null one: the good state must still be written.
  cases.push_back(StateCase("as saved", [](std::string&) {}));
  cases.push_back(StateCase("empty", [](std::string& s) { s.clear(); }));
  // 15 bytes end inside the length field, which takes up bytes 14 to 17 of the 22.
  cases.push_back(StateCase("cut off inside its header", [](std::string& s) { s.resize(15); }));
  cases.push_back(
      StateCase("truncated (the first half)", [](std::string& s) { s.resize(s.size() / 2); }));
  cases.push_back(StateCase("foreign (the driver file in its place)", [](std::string& s) {
    s = ReadBytes(fs::path(SPLITSHOT_DATA_DIR) / "SVGA256.BGI");
  }));
  // Bytes 8 and 10 lie in the header, outside the CRC, so these two states are each wrong in one
  // field alone.
  cases.push_back(StateCase("of format version 2", [](std::string& s) { s[8] = 2; }));
  cases.push_back(StateCase("of another build's layout", [](std::string& s) { s[10] = 9; }));
  cases.push_back(StateCase("a length beyond the largest state", [](std::string& s) {
    // Low byte first this is 0x00100000, 1,048,576 bytes, while the largest state is 240 KiB,
    // 245,760 bytes.
    s[14] = 0;
    s[15] = 0;
    s[16] = 0x10;
    s[17] = 0;
  }));
  // One bit flips past the header and the CRC stays as it was, so the two no longer agree.
  cases.push_back(
      StateCase("a byte of its data changed", [](std::string& s) { s[40000] ^= 0x10; }));
  cases.push_back(StateCase("a byte after its data", [](std::string& s) { s += '\x01'; }));
  cases.push_back(StateCase("zeros after its data, to 240 KiB",
                            [](std::string& s) { s.resize(240 * 1024, '\0'); }));
  cases.push_back(
      StateCase("longer than 240 KiB", [](std::string& s) { s.resize(300 * 1024, '\0'); }));
  cases.push_back(
      StateCase("code named that this build has not (CRC-32 made to match)", [](std::string& s) {
        // RestoreKeyboard becomes RestXreKeyboard: the same length, so nothing after it moves.
        // With the CRC right again, the unknown name is the one thing wrong.
        s[NameAt(s, "RestoreKeyboard") + 4] = 'X';
        SetCrc(s);
      }));
  cases.push_back(
      StateCase("a keyboard buffer end out of range (CRC-32 made to match)", [](std::string& s) {
        // Vector 9's name (the program's handler), the buffer's 16 words, then its head.
        const std::size_t name = NameAt(s, std::string("\x11\0\0\0KeyboardInterrupt", 21));
        // Past the name and the 32 bytes of the buffer, the second byte of the head: 0x40 there
        // makes it at least 0x4000, 16,384, in a buffer of 16 words.
        s[name + 21 + 32 + 1] = 0x40;
        SetCrc(s);
      }));
  cases.push_back(
      StateCase("its data cut and its length and CRC-32 made to match", [](std::string& s) {
        s.resize(s.size() - 100);
        const auto length = static_cast<std::uint32_t>(s.size() - kStateHeader);
        // The shortened length goes into bytes 14 to 17, so the header agrees with the data and
        // the loss shows up only when the contents are read.
        for (int i = 0; i < 4; ++i) s[14 + i] = static_cast<char>(length >> (8 * i) & 0xFF);
        SetCrc(s);
      }));
  cases.push_back(
      StateCase("its sound of another sample rate (CRC-32 made to match)", [](std::string& s) {
        // The sound, the state's last part, begins with its rate: 48,000.
        const std::size_t rate = s.rfind(std::string("\x80\xBB\0\0", 4));
        if (rate == std::string::npos) throw std::runtime_error("no sound in the good state");
        // Makes the rate 0xAC44, which is 44,100.
        s[rate] = static_cast<char>(0x44);
        s[rate + 1] = static_cast<char>(0xAC);
        SetCrc(s);
      }));
  cases.push_back(StateCase(
      "its sound more than a year into the run (CRC-32 made to match)", [](std::string& s) {
        // After the rate: the timer's two flags and three counts, then the tick it was run to.
        const std::size_t rate = s.rfind(std::string("\x80\xBB\0\0", 4));
        if (rate == std::string::npos) throw std::runtime_error("no sound in the good state");
        // Byte 6 of the 8-byte tick, which starts 30 bytes after the rate's first byte: 4 for the
        // rate, 2 flags, 24 of counts.
        s[rate + 4 + 2 + 3 * 8 + 6] = static_cast<char>(0x02);  // 2^49 ticks more: 15 years
        SetCrc(s);
      }));
  // No file is written for these two: the first path is the data folder itself, the second does
  // not exist.
  cases.push_back(StateCase("a directory", nullptr, "DIR/data"));
  cases.push_back(StateCase("missing", nullptr, "DIR/nowhere.state"));
  cases.push_back({"state file", "as saved, its graphics driver gone from the data folder",
                   [](const fs::path& work) {
                     WriteText(work / "work.state", ReadBytes(SPLITSHOT_GOOD_STATE));
                     fs::remove(work / "data" / "SVGA256.BGI");
                     return std::vector<std::string>{"--headless",
                                                     "--dir",
                                                     (work / "data").string(),
                                                     "--load-state",
                                                     (work / "work.state").string(),
                                                     "--frames",
                                                     "40"};
                   }});
}

Case CommandLineCase(std::vector<std::string> args) {
  // DIR stays in the shown text, so the row is the same whichever folder the case runs in.
  std::string shown;
  for (const std::string& a : args) shown += (shown.empty() ? "" : " ") + a;
  return {"command line", "`" + shown + "`", [args = std::move(args)](const fs::path& work) {
            std::vector<std::string> real = args;
            for (std::string& a : real) {
              if (const auto at = a.find("DIR"); at != std::string::npos) {
                a.replace(at, 3, work.string());
              }
            }
            return real;
          }};
}

}  // namespace

// Plays the level replay on the case's data folder, with the trace written into the case's folder.
// Its signature is that of a case's function, so AllCases uses it as one.
std::vector<std::string> LevelArgs(const fs::path& work) {
  return {
      "--headless", "--dir",   (work / "data").string(),       "--replay", SPLITSHOT_LEVEL_REPLAY,
      "--no-check", "--trace", (work / "trace.jsonl").string()};
}

// The order here is the order of the table's rows, and a subject with its damage is the key of a
// row, so a pair must not occur twice. The test names keep just the letters and digits of both, so
// two damages may not differ in punctuation alone either. After a change to the cases the table
// must be written afresh.
std::vector<Case> AllCases() {
  std::vector<Case> cases;
  cases.push_back({"(none)", "the data folder as built", LevelArgs, true});
  for (const char* picture :
       {"resim2", "resim3", "resim4", "resim5", "resim6", "resim7", "resim8"}) {
    AddFileCases(cases, picture, PictureDamages());
  }
  AddFileCases(cases, "SVGA256.BGI", DriverDamages());
  AddFileCases(cases, "SANS.CHR", FontDamages());

  const std::string frame = "{\"frame\":1,\"key\":0}\n";
  cases.push_back(ReplayCase("empty", ""));
  cases.push_back(ReplayCase("not JSON", "splitshot replay, version 1\n"));
  cases.push_back(ReplayCase("a JSON array for its header", "[1,2,3]\n"));
  cases.push_back(ReplayCase("cut off inside its header", "{\"splitshot\":\"replay\",\"vers"));
  cases.push_back(ReplayCase("of version 3", "{\"splitshot\":\"replay\",\"version\":3}\n" + frame));
  cases.push_back(ReplayCase("of version 2 without its state",
                             "{\"splitshot\":\"replay\",\"version\":2}\n" + frame));
  // The ! is not in the Base64 alphabet. The AAAA of the next case is good Base64, but its 3 bytes
  // are fewer than a state's header.
  cases.push_back(ReplayCase("of version 2 with a state that is not Base64",
                             "{\"splitshot\":\"replay\",\"version\":2,\"state\":\"AB!=\"}\n"));
  cases.push_back(ReplayCase("of version 2 with a state that is not one",
                             "{\"splitshot\":\"replay\",\"version\":2,\"state\":\"AAAA\"}\n"));
  cases.push_back(ReplayCase("not a replay (\"splitshot\":\"trace\")",
                             "{\"splitshot\":\"trace\",\"version\":1}\n"));
  cases.push_back(ReplayCase("header only", kHeader));
  cases.push_back(ReplayCase("frames out of order", kHeader + "{\"frame\":5}\n{\"frame\":3}\n"));
  cases.push_back(ReplayCase("a frame repeated", kHeader + "{\"frame\":5}\n{\"frame\":5}\n"));
  cases.push_back(ReplayCase("frame 0", kHeader + "{\"frame\":0}\n"));
  cases.push_back(ReplayCase("a clock reading of 7 hex digits",
                             kHeader + "{\"frame\":1,\"clock\":[\"4728C30\"]}\n"));
  cases.push_back(
      ReplayCase("a Real of 13 hex digits",
                 kHeader + "{\"frame\":1,\"state\":{\"stepSize\":\"7DCDCCCCCC4C0\"}}\n"));
  cases.push_back(ReplayCase("a key code of 256", kHeader + "{\"frame\":1,\"key\":256}\n"));
  cases.push_back(
      ReplayCase("an unknown sound", kHeader + "{\"frame\":1,\"sounds\":[\"Boom\"]}\n"));
  cases.push_back(ReplayCase("a line after the end line",
                             kHeader + "{\"end\":\"escape\",\"exit\":0}\n" + frame));
  cases.push_back(ReplayCase("an empty line", kHeader + "\n" + frame));
  cases.push_back({"replay file", "missing", [](const fs::path& work) {
                     return std::vector<std::string>{"--headless", "--dir",
                                                     (work / "data").string(), "--replay",
                                                     (work / "nowhere.jsonl").string()};
                   }});

  // 4294967296 is 2^32, one more than 32 bits hold, and the twenty nines are more than 64 bits
  // hold.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--bogus"},
           {"play"},
           {"-x"},
           {"--headless", "--frames"},
           {"--headless", "--frames", "lots"},
           {"--headless", "--frames", "-1"},
           {"--headless", "--frames", "99999999999999999999"},
           {"--headless", "--frames=5", "--frames=6"},
           {"--headless=yes"},
           {"--headless", "--seed", "4294967296"},
           {"--headless", "--time", "24:00:00"},
           {"--headless", "--time", "12:00"},
           {"--headless", "--screen-at", "0:first.png"},
           {"--headless", "--screen-at", "5"},
           {"--headless", "--volume", "101"},
           {"--headless", "--scale", "0"},
           {"--headless", "--dir", ""},
           {"--headless", "--dir", "DIR/nowhere"},
           {"--headless", "--trace", "DIR/t.jsonl"},
           {"--headless", "--no-check"},
           {"--headless", "--record", "DIR/r.jsonl", "--replay", "DIR/r.jsonl"},
           {"--headless", "--record", "DIR/no/such/folder/r.jsonl"},
       }) {
    cases.push_back(CommandLineCase(std::move(args)));
  }

  // Read as the run goes: a bad line is found when the run reaches it; a last line cut short
  // (a killed recording) is passed over; values quoted from the file are escaped and cut.
  const std::string frame2 = "{\"frame\":2}\n";
  cases.push_back(ReplayCase("a last line cut short", kHeader + frame + "{\"frame\":2,\"ke"));
  cases.push_back(ReplayCase("a bad line after two good ones",
                             kHeader + frame + frame2 + "{\"frame\":3,\"left\":1}\n"));
  cases.push_back(ReplayCase("a line of 2 MiB", kHeader + std::string(2 << 20, ' ') + "\n"));
  cases.push_back(ReplayCase("an unknown field in a state",
                             kHeader + "{\"frame\":1,\"state\":{\"bogus\":1}}\n"));
  cases.push_back(
      ReplayCase("balls of 2 slots", kHeader + "{\"frame\":1,\"state\":{\"balls\":[{},{}]}}\n"));
  cases.push_back(
      ReplayCase("a game over that exits 1", kHeader + "{\"end\":\"gameover\",\"exit\":1}\n"));
  cases.push_back(
      ReplayCase("an exit code of 256", kHeader + "{\"end\":\"stopped\",\"exit\":256}\n"));
  cases.push_back(ReplayCase("an end of a kind the format does not have (\"exit\")",
                             kHeader + "{\"end\":\"exit\",\"exit\":0}\n"));
  cases.push_back(ReplayCase("a stopped end that exited 139 (played back: exits 0)",
                             kHeader + "{\"frame\":1}\n{\"end\":\"stopped\",\"exit\":139}\n"));
  // The brackets match, so the line is good JSON and its depth alone is in question.
  cases.push_back(ReplayCase(
      "an unknown field of 66 nested arrays",
      kHeader + "{\"frame\":1,\"x\":" + std::string(66, '[') + std::string(66, ']') + "}\n"));
  cases.push_back(ReplayCase("a sound named with terminal controls",
                             kHeader + "{\"frame\":1,\"sounds\":[\"\\u001b[2J\\u001bc\"]}\n"));
  cases.push_back(
      ReplayCase("a sound name of 50,000 characters",
                 kHeader + "{\"frame\":1,\"sounds\":[\"" + std::string(50000, 'B') + "\"]}\n"));
  // Outputs that would destroy an input or each other are refused before anything is written.
  for (std::vector<std::string> more : std::vector<std::vector<std::string>>{
           {"--trace", "DIR/replay.jsonl"},
           {"--wav", "DIR/replay.jsonl"},
           {"--screen-at", "5:DIR/replay.jsonl"},
           {"--wav", "DIR/data/SVGA256.BGI"},
           {"--trace", "DIR/t.jsonl", "--wav", "DIR/t.jsonl"},
           {"--trace", "/dev/full"},
           {"--wav", "/dev/full"},
           {"--screen-at", "1:DIR/no/such/folder/s.png"},
       }) {
    std::string shown = "header only";
    for (const std::string& a : more) shown += " " + a;
    cases.push_back(ReplayCaseWith(shown, kHeader, std::move(more)));
  }
  AddStateCases(cases);
  // /dev/zero never ends and holds no newline, so a reader that waits for either would not return.
  // The screen of frame 5 is asked of a run of 3 frames.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--headless", "--replay", "/dev/zero"},
           {"--headless", "--replay", "DIR"},
           {"--headless", "--dir", "DIR/data/SVGA256.BGI"},
           {"--headless", "--frames", "3", "--screen-at", "5:DIR/s.png"},
           {"--headless", "--frames", "3", "--record", "/dev/full"},
           {"--headless", "--frames", "3", "--record", "DIR/r.jsonl", "--wav", "DIR/r.jsonl"},
       }) {
    cases.push_back(CommandLineCase(std::move(args)));
  }
  return cases;
}

}  // namespace bad_input
