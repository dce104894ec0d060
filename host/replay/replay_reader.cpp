/*
 * Reads a replay line by line and checks each line as it is reached. The constructor reads the
 * header; each call of next() then takes one line through readLine, finds its kind, and hands it
 * to ReadFrame or ReadEnd. Those helpers report a mistake in the json::Reader, and
 * ReplayReader::fail puts the line number in front and ends the reading. The frame is held in one
 * FrameLine that is cleared and filled again for each frame line, so a caller must use it before
 * calling next() again. Frame numbers must rise strictly, which lastFrame_ keeps track of.
 */
#include "host/replay/replay_reader.h"

#include <algorithm>
#include <cstdint>

#include "host/replay/base64.h"
#include "host/replay/json_reader.h"
#include "host/replay/quoted_value.h"

namespace host {

namespace {

// Expects that the caller has seen an object at the start of the line. The members may come in any
// order, so whether the required ones are there is decided only after the loop. Members it does
// not know are skipped.
bool ReadHeader(json::Reader& r, ReplayHeader& header) {
  bool sawMagic = false, sawVersion = false;
  std::int64_t version = 0;
  // Kept as text until the loop is over, since "version" may come after "state" in the line.
  std::optional<std::string_view> stateText;  // read as a state in version 2 alone
  std::string_view key;
  r.beginObject();
  while (r.nextKey(key)) {
    if (key == "splitshot") {
      std::string_view v;
      // Peeking at the kind first lets a value of the wrong type get this message, which names the
      // member.
      if (r.peek() != json::Kind::String || !r.readString(v) || v != "replay") {
        return r.fail("the header's \"splitshot\" must be \"replay\"");
      }
      sawMagic = true;
    } else if (key == "version") {
      if (!r.tryInteger(version, INT64_MIN, INT64_MAX) || (version != 1 && version != 2)) {
        return r.fail("unsupported \"version\" (this program reads versions 1 and 2)");
      }
      sawVersion = true;
    } else if (key == "state" && r.peek() == json::Kind::String) {
      std::string_view v;
      if (!r.readString(v)) return false;
      stateText = v;
    } else if (key == "state") {
      // An empty view still counts as present, so in version 2 a state that is a number is
      // reported as a bad state and not as a missing one. In version 1 it does no harm.
      stateText = std::string_view();  // not a string: no state
      if (!r.skipValue()) return false;
    } else if (key == "seed") {
      std::int64_t v = 0;
      if (!r.tryInteger(v, 0, 0xFFFFFFFF)) {
        return r.fail("\"seed\" must be a whole number from 0 to 4294967295");
      }
      header.seed = static_cast<std::uint32_t>(v);
    } else if (key == "calibration") {
      std::int64_t v = 0;
      if (!r.tryInteger(v, 1, INT32_MAX)) {
        return r.fail("\"calibration\" must be a whole number from 1 to 2147483647");
      }
      header.calibration = static_cast<std::int32_t>(v);
    } else if (!r.skipValue()) {
      return false;
    }
  }
  // nextKey returns false both at the end of the object and on bad JSON. Without this check a
  // syntax error could be reported as a missing member.
  if (r.failed()) return false;
  if (!sawMagic) return r.fail("not a replay header: no \"splitshot\":\"replay\"");
  if (!sawVersion) return r.fail("the header has no \"version\"");
  // Version 1 knows no state: a field of that name is one it does not know, and ignores.
  if (version == 2) {
    if (!stateText) return r.fail("a replay of version 2 must hold its \"state\"");
    header.state = DecodeBase64(*stateText);
    // Text that is not Base64 gives no value; text that decodes to no bytes is refused as well.
    if (!header.state || header.state->empty()) {
      return r.fail("\"state\" must be a state file's bytes in Base64");
    }
  }
  return r.finish();
}

// Fills only the members that the line holds and appends to the lists, so the caller must pass a
// cleared frame with the object already opened.
bool ReadFrame(json::Reader& r, FrameLine& frame) {
  std::string_view key;
  while (r.nextKey(key)) {
    if (key == "frame") {
      // Starting at 1 keeps 0 free to mean that no frame has been read yet.
      if (!r.tryInteger(frame.frame, 1, INT64_MAX)) {
        return r.fail("\"frame\" must be a whole number from 1");
      }
    } else if (key == "key") {
      std::int64_t v = 0;
      if (!r.tryInteger(v, 0, 255)) {
        return r.fail("\"key\" must be a character code from 0 to 255");
      }
      frame.key = static_cast<std::uint8_t>(v);
    } else if (key == "clock") {
      if (r.peek() != json::Kind::Array || !r.beginArray())
        return r.fail("\"clock\" must be an array of hex strings");
      // Set before the elements are read, so an empty array is recorded as present and not as
      // missing.
      frame.hasClock = true;
      while (r.nextElement()) {
        std::string_view text;
        std::uint32_t bits = 0;
        if (r.peek() != json::Kind::String || !r.readString(text) || !ParseSingleHex(text, bits)) {
          return r.fail("\"clock\": expected a Single as 8 hex digits");
        }
        frame.clock.push_back(bits);
      }
      // The element loop also stops on bad JSON, so the reader is asked which of the two it was.
      if (r.failed()) return false;
    } else if (key == "sounds") {
      if (r.peek() != json::Kind::Array || !r.beginArray())
        return r.fail("\"sounds\" must be an array of names");
      frame.hasSounds = true;
      while (r.nextElement()) {
        std::string_view text;
        if (r.peek() != json::Kind::String || !r.readString(text)) {
          return r.fail("\"sounds\": expected a sound's name");
        }
        const auto sound = SoundFromName(text);
        if (!sound) return r.fail("\"sounds\": unknown sound " + QuotedValue(text));
        frame.sounds.push_back(*sound);
      }
      if (r.failed()) return false;
    } else if (key == "state") {
      if (r.peek() != json::Kind::Object) return r.fail("\"state\" must be an object");
      // ReadStateJson leaves its own message, which names the field (such as "balls[3].x"), so
      // none is added here.
      if (!ReadStateJson(r, frame.state)) return false;
      frame.hasState = true;
    } else {
      // The place of the name among the inputs is also its index in frame.inputs: "space" is found
      // at 2. A name that matches none is an unknown member and is skipped.
      int input = 0;
      while (input < kInputCount && InputName(input) != key) ++input;
      if (input == kInputCount) {
        if (!r.skipValue()) return false;
        continue;
      }
      bool v = false;
      if (r.peek() != json::Kind::Bool || !r.readBool(v)) {
        return r.fail(std::string("\"").append(key).append("\" must be true or false"));
      }
      frame.inputs[input] = v;
    }
  }
  // The loop also ends on bad JSON, and finish() then gives false; it refuses text after the
  // object too.
  return r.finish();
}

// An `escape`, `level` or `gameover` end exits 0; an `error` end exits with its error.
bool ExitAgrees(const EndLine& end) {
  // A file need not give the exit code, and then there is nothing to compare.
  if (!end.exit) return true;
  switch (end.kind) {
    case EndKind::Escape:
    case EndKind::Level:
    case EndKind::GameOver:
      return *end.exit == 0;
    case EndKind::Error:
      // An error end that gives no error code accepts any exit code.
      return !end.error || *end.exit == *end.error;
    case EndKind::Stopped:
    case EndKind::Exit:
      // A stopped program may have any exit code, for example 143.
      return true;
  }
  return false;
}

// "error" and "exit" may stand in either order, even before "end", so they are compared only when
// the whole line has been read.
bool ReadEnd(json::Reader& r, EndLine& end) {
  std::string_view key;
  while (r.nextKey(key)) {
    if (key == "end") {
      std::string_view v;
      if (r.peek() != json::Kind::String || !r.readString(v)) {
        return r.fail("\"end\" must be a string");
      }
      // The five ends of the file format; EndKind::Exit (a program that exits before its frame
      // loop) is never written, and is no end a file can name.
      int kind = 0;
      // Tries the kinds in the order of the enum and stops at Exit: "gameover" is found at 2. This
      // relies on Exit being the last kind, so a new end that files may name has to be put before
      // it.
      while (kind < static_cast<int>(EndKind::Exit) && EndName(static_cast<EndKind>(kind)) != v) {
        ++kind;
      }
      if (kind >= static_cast<int>(EndKind::Exit)) return r.fail("unknown end " + QuotedValue(v));
      end.kind = static_cast<EndKind>(kind);
    } else if (key == "error" || key == "exit") {
      std::int64_t v = 0;
      if (!r.tryInteger(v, 0, 255)) {
        return r.fail(
            std::string("\"").append(key).append("\" must be a whole number from 0 to 255"));
      }
      (key == "error" ? end.error : end.exit) = static_cast<int>(v);
    } else if (!r.skipValue()) {
      return false;
    }
  }
  // Comes before the exit check so that a syntax error is reported first.
  if (!r.finish()) return false;
  if (!ExitAgrees(end)) {
    return r.fail("\"exit\" " + std::to_string(*end.exit) + " does not agree with the end \"" +
                  std::string(EndName(end.kind)) +
                  "\" (escape, level and gameover exit 0, an error exits with its error)");
  }
  return true;
}

// Which kind of line an object is: a look ahead at its member names.
enum class LineKind { Frame, End, Neither, Both };

// Uses a reader of its own, so the caller's reader stays at the start of the line. Only names at
// the top level count, since values are skipped whole. On bad JSON it answers from the names seen
// so far, and the full read that follows reports the mistake.
LineKind Classify(std::string_view line) {
  json::Reader r(line);
  bool frame = false, end = false;
  std::string_view key;
  if (!r.beginObject()) return LineKind::Neither;
  while (r.nextKey(key)) {
    if (key == "frame") frame = true;
    if (key == "end") end = true;
    if (!r.skipValue()) break;
  }
  if (frame && end) return LineKind::Both;
  return frame ? LineKind::Frame : end ? LineKind::End : LineKind::Neither;
}

// Emptying the vectors keeps their memory for the next frame. The state's values are left as they
// are, because only the present bits say which of them count.
void Clear(FrameLine& frame) {
  frame.frame = 0;
  frame.key.reset();
  frame.inputs.fill(std::nullopt);
  frame.hasClock = frame.hasSounds = frame.hasState = false;
  frame.clock.clear();
  frame.sounds.clear();
  frame.state.present.reset();
}

// A line that is one whole JSON value (for a cut last line: was it cut?).
bool ReadsWhole(std::string_view line) {
  json::Reader r(line);
  // finish() is needed as well, since a line such as {"frame":1}} begins with a complete value.
  return r.skipValue() && r.finish();
}

}  // namespace

ReplayReader::ReplayReader(const std::filesystem::path& file) : lines_(file) {
  if (!lines_.error().empty()) {
    // A file that cannot be read has no line to name, so the message is taken over without a
    // number.
    error_ = lines_.error();
    return;
  }
  readHeader();
}

ReplayReader::ReplayReader(std::string_view text) : lines_(text) {
  readHeader();
}

bool ReplayReader::fail(const std::string& message) {
  // The first message is kept, as a later one could only be a consequence of it.
  if (error_.empty()) error_ = "line " + std::to_string(lineNumber_) + ": " + message;
  done_ = true;
  return false;
}

void ReplayReader::warnCutLine() {
  warning_ = "line " + std::to_string(lineNumber_) +
             ": the last line is cut short (it has no line end); ignored";
}

ReplayReader::Got ReplayReader::readLine(std::string_view& line, bool& last) {
  last = false;
  switch (lines_.next(line)) {
    // CutLine says only that the line end is missing. Whether the text itself is incomplete is for
    // the caller to find out, with ReadsWhole.
    case LineReader::Result::CutLine:
      last = true;
      [[fallthrough]];
    case LineReader::Result::Line:
      ++lineNumber_;
      return Got::Line;
    case LineReader::Result::End:
      return Got::End;
    case LineReader::Result::TooLong:
      // Counted before fail() so that the message names the long line and not the one before it.
      ++lineNumber_;
      fail("longer than 1 MiB (a replay line is a few kilobytes)");
      return Got::Failed;
    case LineReader::Result::Error:
      error_ = lines_.error();
      done_ = true;
      return Got::Failed;
  }
  return Got::Failed;
}

void ReplayReader::readHeader() {
  std::string_view line;
  bool last = false;
  const Got got = readLine(line, last);
  if (got == Got::Failed) return;
  if (got == Got::End) {
    lineNumber_ = 1;
    fail("empty file: a replay starts with its header line");
    return;
  }
  json::Reader r(line);
  if (r.peek() != json::Kind::Object) {
    fail("expected a JSON object");
    return;
  }
  // A header cut short fails here like any other bad header; the warning for cut lines is for the
  // lines after it.
  if (!ReadHeader(r, header_)) fail(r.error());
}

ReplayReader::Next ReplayReader::next() {
  // Must come before the test of done_, since fail() sets that too: the other way round, a second
  // call after a mistake would report a normal end.
  if (failed()) return Next::Failed;
  if (done_) return Next::End;
  std::string_view line;
  bool last = false;
  const Got got = readLine(line, last);
  if (got == Got::Failed) return Next::Failed;
  if (got == Got::End) {
    done_ = true;
    return Next::End;
  }
  // A last line without its line end that is not whole was cut while it was written.
  if (last && !ReadsWhole(line)) {
    warnCutLine();
    done_ = true;
    return Next::End;
  }
  // Comes after the cut check: spaces at the end of the file with no line end are passed over with
  // the warning, while a blank line that has its line end is a mistake.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
    fail("empty line (a replay has one JSON object on every line)");
    return Next::Failed;
  }
  json::Reader r(line);
  if (r.peek() != json::Kind::Object) {
    fail("expected a JSON object");
    return Next::Failed;
  }
  // Lines as the writers write them start with their kind's member; others are looked at whole.
  const LineKind kind = line.starts_with("{\"frame\":") ? LineKind::Frame : Classify(line);
  // The quick test looks only at the start, so {"frame":1,"end":"escape"} is a frame line whose
  // "end" is skipped. With a space after the brace the same members go through Classify and are
  // refused as both kinds.
  switch (kind) {
    case LineKind::Frame: {
      // Without this, members missing from this line would keep the values of the frame before,
      // and the lists would grow.
      Clear(frame_);
      r.beginObject();
      if (!ReadFrame(r, frame_)) {
        fail(r.error());
        return Next::Failed;
      }
      // lastFrame_ starts at 0 and frame numbers at 1, so the first frame line passes both tests,
      // whatever its number.
      if (frame_.frame == lastFrame_) {
        fail("frame " + std::to_string(frame_.frame) + " is repeated");
        return Next::Failed;
      }
      if (frame_.frame < lastFrame_) {
        fail("frame " + std::to_string(frame_.frame) + " comes after frame " +
             std::to_string(lastFrame_));
        return Next::Failed;
      }
      lastFrame_ = frame_.frame;
      return Next::Frame;
    }
    case LineKind::End: {
      EndLine end;
      r.beginObject();
      if (!ReadEnd(r, end)) {
        fail(r.error());
        return Next::Failed;
      }
      // Stored before the look at the next line, so end() may hold a value even when this call
      // returns Failed.
      end_ = end;
      // Nothing may follow the end line but a line cut short.
      std::string_view more;
      bool moreIsLast = false;
      const Got after = readLine(more, moreIsLast);
      if (after == Got::Failed) return Next::Failed;
      if (after == Got::Line) {
        // A rest such as {"fra gives only a warning, but a whole {"frame":1} is a mistake even
        // without its line end.
        if (moreIsLast && !ReadsWhole(more)) {
          warnCutLine();
        } else {
          fail("a line after the end line");
          return Next::Failed;
        }
      }
      done_ = true;
      return Next::End;
    }
    case LineKind::Both:
      fail("a line cannot be both a frame and the end");
      return Next::Failed;
    case LineKind::Neither:
      // Either bad JSON (say where) or an object that is neither kind.
      if (!r.skipValue() || !r.finish()) {
        // The reader is still at the start of the line, so skipping the value finds the first
        // place where the JSON is wrong.
        fail(r.error());
      } else {
        fail("neither a frame line (\"frame\") nor the end line (\"end\")");
      }
      return Next::Failed;
  }
  return Next::Failed;
}

}  // namespace host
