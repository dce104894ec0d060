// State files on the command line: --load-state reads one, --save-state N:FILE writes the state
// of frame N, the same moment whose picture --screen-at N writes (the last retrace start between
// the frame's beginning and its end; for a frame the program's end cuts short, the state of the
// end). Files are written beside their place and put there whole, as every output of a run.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/states.h"
#include "host/options.h"
#include "host/replay/run_monitor.h"
#include "platform/machine.h"

namespace host {

// The bytes of a state file, at most prog::kMaxStateSize + 1 of them (so that a longer file is
// seen to be one); nullopt with `error` ("cannot read FILE: reason") when it cannot be read.
std::optional<prog::StateBytes> ReadStateFile(const std::filesystem::path& file,
                                              std::string& error);

// Writes a state file whole, as every output of a run: under a name of its own beside `file`,
// which it takes once the bytes are in it. False, with `error` (the file and the reason), when it
// cannot; nothing is then left behind.
bool WriteStateFile(const std::filesystem::path& file, const prog::StateBytes& bytes,
                    std::string& error);

class StateCapture final : public pc::HostSeam, public FrameListener {
 public:
  // A file that cannot be written is told to `failures` (the run then stops).
  StateCapture(std::vector<ScreenAt> states, OutputFailures* failures);
  // The run's states, before the program starts.
  void setStates(prog::RunStates* states) { states_ = states; }
  // What the states keep of the command line's own: its part of each state as it is taken.
  void setHostPart(std::function<std::vector<std::uint8_t>()> part) { hostPart_ = std::move(part); }

  void retrace(std::int64_t index, const pc::Monitor& monitor) override;
  void frameBegan(std::int64_t frame) override;
  void frameClosed(std::int64_t frame, bool completed) override;
  // The program has ended: a frame it cut short gets the state of the end.
  void programEnded();
  // Says on standard error which states were not written because their frame never came;
  // returns false if there were any, or any could not be written.
  bool report() const;

 private:
  void write(std::int64_t frame, const prog::StateBytes& bytes);

  std::vector<ScreenAt> wanted_;
  OutputFailures* failures_;
  std::optional<prog::StateBytes> take(std::string& error) const;

  prog::RunStates* states_ = nullptr;
  std::function<std::vector<std::uint8_t>()> hostPart_;
  std::vector<bool> written_;
  bool failed_ = false;
  bool open_ = false;  // a wanted frame is under way
  std::optional<prog::StateBytes> latest_;
  std::int64_t pending_ = 0;  // a cut-short frame whose state is the end's
};

}  // namespace host
