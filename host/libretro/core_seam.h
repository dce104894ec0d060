// What the core takes from the machine: the monitor's picture at each retrace start (and as it
// stands when the program ends), the speaker for the refresh's sound, and the console's lines.
// Called on the program's thread; read on the frontend's between two hand-overs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/libretro/refresh_sound.h"
#include "platform/machine.h"
#include "platform/monitor_picture.h"

namespace host {

class CoreSeam final : public pc::HostSeam {
 public:
  explicit CoreSeam(RefreshSound& sound) : sound_(sound) {}

  // On the program's thread when the program has ended: what stays on the monitor, the mode
  // as the program left it (no retrace has shown that yet).
  void programEnded(pc::Machine& machine);

  void retrace(std::int64_t index, const pc::Monitor& monitor) override;
  void speaker(pc::Nanos time, std::uint16_t hz) override { sound_.tone(time, hz); }
  void consoleLine(std::string_view text) override;

  const pc::MonitorPicture& picture() const { return picture_; }
  // Counts the changes of the picture, so that an unchanged one need not be converted again.
  std::uint64_t serial() const { return serial_; }
  // The console lines written since the last takeLines(), for the frontend's log; the last line
  // of the run.
  std::vector<std::string> takeLines() { return std::exchange(lines_, {}); }
  const std::string& lastLine() const { return lastLine_; }

 private:
  void take(const pc::MonitorPicture& picture);

  RefreshSound& sound_;
  pc::MonitorPicture picture_;
  std::int64_t lastRetrace_ = -1;
  std::uint64_t serial_ = 0;
  std::vector<std::string> lines_;
  std::string lastLine_;
};

}  // namespace host
