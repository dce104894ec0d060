// The replay file reader: a text parsed whole, and the same text read as a file in pieces, must
// agree. A replay that parses, written out again, must parse, and then be written the same: what
// the writers write, the reader reads back unchanged.
#include <cstdint>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto replay = host::ParseReplay(text, error);

  const std::filesystem::path file = fuzz::Folder() / "replay.jsonl";
  fuzz::WriteFile(file, {data, size});
  std::string fileError;
  const auto loaded = host::LoadReplay(file, fileError);
  // A file that starts with gzip's magic bytes is read as gzip, the text as it is: they agree on
  // nothing, and the file reader only has to end well.
  if (text.starts_with("\x1f\x8b")) return 0;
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
