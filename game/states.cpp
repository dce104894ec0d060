/*
 * Turns a checkpoint and what followed it into a framed block of bytes and back. Encode writes a
 * header and the payload, then fills in the payload's length and CRC-32; ReadState checks the
 * frame before DecodePayload reads the same fields in the same order. RunStates picks what to
 * encode, from the live machine and journal or from the kept end, and looks at those pointers
 * under one mutex. Restoring only files a request with the machine.
 */
#include "game/states.h"

#include <algorithm>
#include <array>

namespace prog {

namespace {

// The frame of docs/state-format.md.
constexpr std::array<std::uint8_t, 8> kMagic = {0x89, 'S', 'S', 'T', 'A', 'T', 'E', 0x0A};
constexpr std::uint16_t kFormatVersion = 1;
// The layout of the parts inside: changes with any part's fields (their order, sizes or
// meaning), so that a state of another build's layout is refused by name, not misread.
constexpr std::uint32_t kLayout = 2;
// 8 + 2 + 4 + 4 + 4 = 22 bytes: magic, version, layout, length, CRC-32. Encode counts back from
// this end to find the last two, at offsets 14 and 18.
constexpr std::size_t kHeaderSize = kMagic.size() + 2 + 4 + 4 + 4;

// One field list serves both directions: Io is a StateWriter with a const Observation or a
// StateReader with a mutable one, so the two orders cannot drift apart. The checks run both ways
// too.
template <class Io, class O>
void ObservationFields(Io& io, O& o) {
  io.item(o.kind);
  io.item(o.which);
  io.item(o.value);
  io.item(o.repeat);
  using K = Observation::Kind;
  if (o.kind > K::Ending || o.repeat == 0) io.fail("a note of what the program read is unknown");
  if ((o.kind == K::Input && o.which > static_cast<std::uint8_t>(Input::Escape)) ||
      (o.kind == K::Sound && o.which > kSoundNames.size()) ||
      (o.kind == K::Ending && o.which > static_cast<std::uint8_t>(Ending::GameOver))) {
    io.fail("a note of what the program read is out of range");
  }
}

// Everything after the header.
void EncodePayload(pc::StateWriter& out, const Checkpoint& checkpoint,
                   const std::vector<Observation>& observed, const pc::MachineLog& log,
                   std::int64_t retrace, const std::vector<pc::HostEvent>& queued,
                   std::span<const std::uint8_t> hostPart) {
  out.item(checkpoint.at);
  if (checkpoint.at == Checkpoint::At::End) {
    out.item(checkpoint.end.kind);
    out.item(checkpoint.end.exitCode);
    out.item(checkpoint.end.error);
  }
  out.item(checkpoint.framesBegun);
  EncodeProgramState(checkpoint.program, out);
  pc::EncodeMachineState(checkpoint.machine, out);
  out.item(static_cast<std::uint32_t>(observed.size()));
  for (const Observation& o : observed) ObservationFields(out, o);
  pc::EncodeMachineLog(log, out);
  out.item(retrace);
  pc::EncodeEvents(queued, out);
  // A failure here does not stop the writing; Encode asks failed() once, after the whole payload.
  if (hostPart.size() > kMaxHostPart) out.fail("the backend's own part is too long");
  out.item(static_cast<std::uint32_t>(hostPart.size()));
  out.raw(hostPart);
}

std::optional<StateBytes> Encode(const Checkpoint& checkpoint,
                                 const std::vector<Observation>& observed,
                                 const pc::MachineLog& log, std::int64_t retrace,
                                 const std::vector<pc::HostEvent>& queued,
                                 std::span<const std::uint8_t> hostPart, std::string& error) {
  // The header first, its length and CRC-32 filled in once the data is there.
  pc::StateWriter out(kMaxStateSize);
  out.raw(kMagic);
  out.item(kFormatVersion);
  out.item(kLayout);
  out.item(std::uint32_t{0});
  out.item(std::uint32_t{0});
  EncodePayload(out, checkpoint, observed, log, retrace, queued, hostPart);
  if (out.failed()) {
    error = "no state can be taken: " + out.error();
    return std::nullopt;
  }
  StateBytes& bytes = out.bytes();
  if (bytes.size() > kMaxStateSize) {
    error = "no state can be taken: it would be larger than " + std::to_string(kMaxStateSize) +
            " bytes";
    return std::nullopt;
  }
  const std::span<const std::uint8_t> body = std::span(bytes).subspan(kHeaderSize);
  const auto length = static_cast<std::uint32_t>(body.size());
  const std::uint32_t crc = Crc32(body);
  // Both numbers go in low byte first over the zeros written above: a length of 300 (0x12C) puts
  // 2C 01 00 00 at offsets 14 to 17.
  for (int i = 0; i < 4; ++i) {
    bytes[kHeaderSize - 8 + i] = static_cast<std::uint8_t>(length >> (8 * i) & 0xFF);
    bytes[kHeaderSize - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i) & 0xFF);
  }
  // `bytes` is the writer's own buffer, not a local: without the move it would be copied.
  // cppcheck-suppress returnStdMoveLocal
  return std::move(bytes);
}

// Has to read in exactly the order EncodePayload writes. fail() records a problem and reading goes
// on to the final failed() test; the early returns are for parts that did not decode and lengths
// too large to act on.
bool DecodePayload(pc::StateReader& in, const pc::DosFolder& dataFolder, State& s) {
  in.item(s.checkpoint.at);
  if (s.checkpoint.at > Checkpoint::At::End) in.fail("its checkpoint's place is unknown");
  if (s.checkpoint.at == Checkpoint::At::End) {
    pc::ProgramEnd& end = s.checkpoint.end;
    in.item(end.kind);
    in.item(end.exitCode);
    in.item(end.error);
    if (end.kind > pc::ProgramEnd::Kind::Stopped || end.exitCode < 0 || end.exitCode > 255) {
      in.fail("its end is unknown");
    }
  }
  in.item(s.checkpoint.framesBegun);
  if (s.checkpoint.framesBegun < 0) in.fail("its frame count is negative");
  if (!DecodeProgramState(in, s.checkpoint.program)) return false;
  if (!pc::DecodeMachineState(in, dataFolder, s.checkpoint.machine)) return false;
  std::uint32_t count = 0;
  in.item(count);
  // Tested before the vector is sized, so a damaged count cannot ask for a huge allocation.
  if (count > kMaxObservations) {
    in.fail("it notes too many reads of the program");
    return false;
  }
  s.observed.assign(in.failed() ? 0 : count, Observation{});
  for (Observation& o : s.observed) ObservationFields(in, o);
  if (!pc::DecodeMachineLog(in, s.log)) return false;
  in.item(s.retrace);
  const std::int64_t first = s.checkpoint.machine.nextRetrace;
  // A state of the end has retrace -1, and no other has. Otherwise the retrace may lie up to 24 *
  // 60 * 60 * 71 = 6134400 beyond nextRetrace: with nextRetrace 500, 500 and 6134900 pass, 499 and
  // 6134901 do not.
  if ((s.checkpoint.at == Checkpoint::At::End) != (s.retrace == -1) ||
      (s.retrace != -1 && (s.retrace < first || s.retrace - first > kMaxRerunRetraces))) {
    in.fail("its retrace does not follow its checkpoint");
  }
  if (!pc::DecodeEvents(in, s.queued)) return false;
  std::uint32_t hostLength = 0;
  in.item(hostLength);
  if (hostLength > kMaxHostPart) {
    in.fail("its backend's part is longer than one can be");
    return false;
  }
  const std::span<const std::uint8_t> host = in.raw(hostLength);
  s.hostPart.assign(host.begin(), host.end());
  if (!in.failed() && in.left() != 0) in.fail("its data goes on after its last part");
  return !in.failed();
}

}  // namespace

// The reason for a refusal is dropped here: the caller sees only an empty vector, which a real
// state, at least 22 bytes long, cannot be.
StateBytes WriteState(const State& state) {
  std::string error;
  auto bytes = Encode(state.checkpoint, state.observed, state.log, state.retrace, state.queued,
                      state.hostPart, error);
  return bytes ? std::move(*bytes) : StateBytes{};
}

std::shared_ptr<const State> ReadState(std::span<const std::uint8_t> bytes,
                                       const pc::DosFolder& dataFolder, std::string& error) {
  // The size test comes first because std::equal would otherwise read past a short input. Input
  // shorter than the magic counts as truncated if it matches as far as it goes, as the single byte
  // 0x89 or empty input does.
  if (bytes.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
    error = bytes.size() < kMagic.size() && std::equal(bytes.begin(), bytes.end(), kMagic.begin())
                ? "truncated: it ends inside its header"
                : "not a splitshot state: it does not begin as one";
    return nullptr;
  }
  if (bytes.size() < kHeaderSize) {
    error = "truncated: it ends inside its header";
    return nullptr;
  }
  pc::StateReader header(bytes.subspan(kMagic.size(), kHeaderSize - kMagic.size()));
  std::uint16_t version = 0;
  std::uint32_t layout = 0, length = 0, crc = 0;
  header.item(version);
  header.item(layout);
  header.item(length);
  header.item(crc);
  // Version and layout are judged before the data, so that a state of another format or build is
  // named as such rather than called damaged.
  if (version != kFormatVersion) {
    error = "a state of format version " + std::to_string(version) + "; this splitshot reads " +
            std::to_string(kFormatVersion);
    return nullptr;
  }
  if (layout != kLayout) {
    error = "a state of another build's layout (" + std::to_string(layout) + "; this build's is " +
            std::to_string(kLayout) + ")";
    return nullptr;
  }
  if (length > kMaxStateSize - kHeaderSize) {
    error = "damaged: its length is more than a state can be";
    return nullptr;
  }
  const std::span<const std::uint8_t> rest = bytes.subspan(kHeaderSize);
  if (rest.size() < length) {
    error = "truncated: " + std::to_string(rest.size()) + " of its " + std::to_string(length) +
            " bytes of data are there";
    return nullptr;
  }
  // Zeros may pad a state to the fixed size (the libretro core's); anything else is not a state's.
  const std::span<const std::uint8_t> padding = rest.subspan(length);
  // The CRC covers only the data, so the padding needs its own test; it also counts towards the
  // size limit.
  if (bytes.size() > kMaxStateSize ||
      std::any_of(padding.begin(), padding.end(), [](std::uint8_t b) { return b != 0; })) {
    error = "damaged: something other than a state follows its data";
    return nullptr;
  }
  const std::span<const std::uint8_t> body = rest.first(length);
  if (Crc32(body) != crc) {
    error = "damaged: its CRC-32 does not match its data";
    return nullptr;
  }
  auto state = std::make_shared<State>();
  pc::StateReader in(body);
  if (!DecodePayload(in, dataFolder, *state)) {
    error = (in.outside() ? "" : "damaged: ") + in.error();
    return nullptr;
  }
  return state;
}

std::optional<StateBytes> RunStates::take(std::string& error,
                                          std::span<const std::uint8_t> hostPart) const {
  std::lock_guard lock(mutex_);
  // Once the program has ended there is nothing to run again: the log and queue are empty and the
  // retrace is -1, as DecodePayload demands for an end.
  if (end_) return Encode(end_->checkpoint, end_->observed, {}, -1, {}, hostPart, error);
  if (!machine_ || !journal_) {
    error = "no state can be taken: the program has not started";
    return std::nullopt;
  }
  if (machine_->rerunning()) {
    error = "no state can be taken while a state is being restored";
    return std::nullopt;
  }
  // After an overflow the record since the checkpoint is not complete, so running it again could
  // not be relied on to reach this retrace.
  if (journal_->overflowed() || machine_->log().overflowed) {
    error = "no state can be taken: too much input came since the last frame";
    return std::nullopt;
  }
  return Encode(journal_->lastCheckpoint(), journal_->observed(), machine_->log(),
                machine_->lastRetrace(), machine_->queuedEvents(), hostPart, error);
}

bool RunStates::restore(std::shared_ptr<const State> state) {
  std::lock_guard lock(mutex_);
  if (!machine_ || !state) return false;
  // This only files the request: true means it was handed over, not that the program has gone back
  // yet.
  machine_->requestRestore(std::move(state));
  return true;
}

bool RunStates::restore(std::span<const std::uint8_t> bytes, std::string& error) {
  // The folder is copied out under the lock, which is then released: reading the state needs no
  // lock, and the other restore() locks the same non-recursive mutex.
  std::optional<pc::DosFolder> folder;
  {
    std::lock_guard lock(mutex_);
    if (!machine_) {
      error = "the program is not running";
      return false;
    }
    folder = machine_->config().currentDirectory;
  }
  auto state = ReadState(bytes, *folder, error);
  if (!state) return false;
  // The program may have ended while the bytes were being read, so the machine is looked for
  // again.
  if (!restore(std::move(state))) {
    error = "the program is not running";
    return false;
  }
  return true;
}

bool RunStates::ended() const {
  std::lock_guard lock(mutex_);
  return end_ != nullptr;
}

}  // namespace prog
