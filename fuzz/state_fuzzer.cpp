// A state file read, and when it is taken, restored: a headless run of the program from it, to
// at most 20 more frames, its sound synthesised from the sound the state kept, if it is taken. The
// input's CRC-32 is tried as it is and made to match, so that a mutated body gets past the check to
// the parts behind it. Whatever the bytes, the reader refuses them with a message or the run ends
// with an exit code; a state that is taken writes back to bytes that read back the same.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/program.h"
#include "game/states.h"
#include "host/state_sound.h"
#include "host/wav_writer.h"
#include "platform/machine.h"

namespace {

constexpr std::size_t kHeader = 22;

// Stops the run 20 frames after the state's.
struct FrameLimit : prog::RunObserver {
  int frames = 0;
  void frameBegin() override {
    if (++frames > 20) pc::StopProgram(0);
  }
};

void Check(const std::vector<std::uint8_t>& bytes) {
  std::string error;
  const auto state = prog::ReadState(bytes, SPLITSHOT_DATA_DIR, error);
  if (!state) {
    if (error.empty()) {
      std::fprintf(stderr, "a state refused without a message\n");
      std::abort();
    }
    return;
  }
  // What is taken is whole: written again, it reads back to the same bytes.
  const prog::StateBytes again = prog::WriteState(*state);
  std::string error2;
  const auto reread = prog::ReadState(again, SPLITSHOT_DATA_DIR, error2);
  if (!reread || prog::WriteState(*reread) != again) {
    std::fprintf(stderr, "a state does not read back as it was written: %s\n", error2.c_str());
    std::abort();
  }
  host::WavRecorder sound;
  if (!state->hostPart.empty()) {
    std::string soundError;
    const auto memory =
        host::DecodeStateSound(state->hostPart, host::SpeakerSynth::kDefaultSampleRate, soundError);
    if (memory) {
      sound.resumeFrom(*memory);
    } else if (soundError.empty()) {
      std::fprintf(stderr, "a state's sound refused without a message\n");
      std::abort();
    }
  }
  pc::MachineConfig config;
  config.currentDirectory = SPLITSHOT_DATA_DIR;
  config.echoConsole = false;
  pc::Machine machine(config, &sound);
  pc::MachineScope scope(machine);
  FrameLimit limit;
  prog::RunStates states;
  prog::RunProgram(&limit, &states, state);
  sound.finish(machine.now());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  Check(bytes);
  if (bytes.size() >= kHeader) {
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes.data() + kHeader,
                            static_cast<uInt>(bytes.size() - kHeader));
    for (int i = 0; i < 4; ++i) bytes[18 + i] = static_cast<std::uint8_t>(crc >> (8 * i) & 0xFF);
    Check(bytes);
  }
  return 0;
}
