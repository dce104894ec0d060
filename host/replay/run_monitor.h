// The host's watcher of a run (the program's RunObserver): counts the frames, feeds a replay's
// inputs to the game, collects what each frame read, played and left as its state, writes that
// as a recording or trace, compares it with the replay, and stops the run at a frame limit, at
// the end of a replay, or at the first difference.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/replay/replay_file.h"
#include "host/replay/replay_reader.h"
#include "host/replay/replay_writer.h"
#include "modules/run_observer.h"
#include "platform/machine.h"

namespace host {

// Something that plays: supplies inputs where a replay does not (a scripted test player).
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void key(std::int64_t /*frame*/, std::uint8_t& /*character*/) {}
  virtual void input(std::int64_t /*frame*/, prog::Input /*which*/, bool& /*value*/) {}
};

// Told when frames begin and end (the screens of chosen frames).
class FrameListener {
 public:
  virtual ~FrameListener() = default;
  virtual void frameBegan(std::int64_t /*frame*/) {}
  // `finished` is false for a frame that the program's end cut short.
  virtual void frameClosed(std::int64_t /*frame*/, bool /*finished*/) {}
};

// The first failure among the outputs that the monitor does not write itself (a WAV file, the
// screens of frames): the run stops at its next frame.
class OutputFailures {
 public:
  void add(const std::string& message) {
    if (first_.empty()) first_ = message;
  }
  bool any() const { return !first_.empty(); }
  const std::string& first() const { return first_; }

 private:
  std::string first_;
};

struct MonitorConfig {
  ReplayReader* replay = nullptr;  // played back, read as the run goes
  bool check = true;               // compare the replay's sounds, state and end
  ReplayWriter* writer = nullptr;  // --record or --trace
  InputSource* player = nullptr;
  FrameListener* listener = nullptr;
  OutputFailures* outputs = nullptr;
  std::optional<std::int64_t> frameLimit;
  // Set from a signal handler: the run stops before the next frame, with this exit code.
  const volatile std::sig_atomic_t* stopSignal = nullptr;
  // Told as soon as the program has decided how it ends, before a level-complete or game-over
  // wait begins (a page says what the program waits for).
  std::function<void(prog::Ending)> onEnding;
  // Told at the end of each frame (a page holds a tapped key until a frame has read it).
  std::function<void()> onFrameEnd;
  // The state the run starts from (a recording of it is of version 2 and carries it).
  const std::vector<std::uint8_t>* startState = nullptr;
  // Opens the replay again from its start, for a run put back to a state before the frames it
  // has read (a replay is read forwards only).
  std::function<ReplayReader*()> reopenReplay;
};

class RunMonitor final : public prog::RunObserver {
 public:
  explicit RunMonitor(const MonitorConfig& config);

  void calibrated(std::int32_t& count) override;
  void frameBegin() override;
  void key(std::uint8_t& character) override;
  void input(prog::Input which, bool& value) override;
  void clock(float& reading) override;
  bool watchesClock() const override;
  void sound(const char* name) override;
  void frameEnd() override;
  void ending(prog::Ending how) override;
  // The run was put back to a state: the frames and the reads of the frame under way are taken
  // as they were, without replacing anything, and the frames that end on the way are recorded
  // and compared as any.
  void restored(std::int64_t framesBegun, std::span<const prog::Observation> since) override;

  // After the program has ended: closes the frame it cut short, writes the end line, checks the
  // end. Returns the exit code of the session (3 after a difference, 2 when the replay turned
  // out to be invalid or an output failed).
  int finish(const pc::ProgramEnd& end);
  // The first difference from the replay, empty when there was none.
  const std::string& difference() const { return difference_; }
  std::int64_t framesBegun() const { return frame_; }

 private:
  enum class StopReason { None, FrameLimit, ReplayEnd, Difference, Signal, BadReplay, Output };
  // The replay's line after the last one used: not read yet, a frame line, or the end.
  enum class Pending { Unread, Frame, Ended };

  void closeFrame(bool completed, bool running);
  void writeHeader();
  void stop(StopReason reason, int exitCode);
  bool compareFrame();
  // Reads the replay's next line if the last one was used; false if it is invalid.
  bool readPending();
  bool outputFailed() const;

  MonitorConfig config_;
  std::int64_t frame_ = 0;  // the frame begun last
  bool open_ = false;
  FrameLine current_;
  const FrameLine* line_ = nullptr;  // the replay's line for the open frame
  Pending pending_ = Pending::Unread;
  std::size_t clockRead_ = 0;
  std::optional<std::int32_t> calibration_;
  std::optional<std::uint32_t> seed_;
  bool headerWritten_ = false;
  std::optional<prog::Ending> ending_;
  StopReason stopReason_ = StopReason::None;
  std::string difference_;
  bool restoring_ = false;  // inside restored(): values are taken, not replaced
};

}  // namespace host
