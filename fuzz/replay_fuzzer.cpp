// The replay file reader: a text parsed whole, and the same text read as a file in pieces, must
// agree. A replay that parses, written out again, must parse, and then be written the same: what
// the writers write, the reader reads back unchanged. A gzip file (whole members one after
// another, nothing after them) must read as its inflated text parses.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "host/replay/replay_file.h"

namespace {

std::string Written(const host::Replay& replay) {
  std::string text;
  host::AppendHeaderLine(text, replay.header);
  for (const host::FrameLine& frame : replay.frames) host::AppendFrameLine(text, frame);
  if (replay.end) host::AppendEndLine(text, *replay.end);
  return text;
}

// The text of gzip members that follow one another to the end of `bytes`, inflated here one
// way; nothing when the stream is cut, damaged or followed by anything else, or when the text
// would be larger than a replay the fuzzer means.
std::optional<std::string> Inflated(std::string_view bytes) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
  std::string text;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  bool whole = false;
  char out[4096];
  while (text.size() < (std::size_t{1} << 22)) {
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = sizeof out;
    const int result = inflate(&z, Z_NO_FLUSH);
    text.append(out, sizeof out - z.avail_out);
    if (result == Z_STREAM_END) {
      if (z.avail_in == 0) {
        whole = true;
        break;
      }
      if (z.avail_in < 2 || z.next_in[0] != 0x1F || z.next_in[1] != 0x8B) break;
      inflateReset(&z);
    } else if (result != Z_OK) {
      break;
    }
  }
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto replay = host::ParseReplay(text, error);

  const std::filesystem::path file = fuzz::Folder() / "replay.jsonl";
  fuzz::WriteFile(file, {data, size});
  std::string fileError;
  const auto loaded = host::LoadReplay(file, fileError);
  // A file that starts with gzip's magic bytes is read as gzip: whole, it reads as its text; cut
  // or damaged, the file reader only has to end well.
  if (text.starts_with("\x1f\x8b")) {
    const auto inflated = Inflated(text);
    if (!inflated) return 0;
    const auto parsed = host::ParseReplay(*inflated, error);
    if (parsed.has_value() != loaded.has_value() ||
        (!parsed && fileError != file.string() + ": " + error)) {
      fuzz::Fail("the gzip file reader and the text parser disagree");
    }
    if (parsed && Written(*loaded) != Written(*parsed))
      fuzz::Fail("the gzip reader read other values");
    return 0;
  }
  if (replay.has_value() != loaded.has_value() ||
      (!replay && fileError != file.string() + ": " + error)) {
    fuzz::Fail("the file reader and the text parser disagree");
  }
  if (!replay) return 0;
  if (Written(*loaded) != Written(*replay)) fuzz::Fail("the file reader read other values");

  const std::string once = Written(*replay);
  const auto again = host::ParseReplay(once, error);
  if (!again) fuzz::Fail("a written replay does not parse");
  if (Written(*again) != once) fuzz::Fail("a written replay reads back as another");
  return 0;
}
