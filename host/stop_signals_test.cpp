// The exit code of a run stopped from outside comes from the first signal, whatever follows it
// (a second Ctrl+C, or the SIGHUP of a terminal closed while the run was ending).
#include "host/stop_signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace host {
namespace {

TEST(StopSignals, TheFirstSignalDecidesTheExitCode) {
  struct Case {
    int first, second;
  };
  const Case cases[] = {
      {SIGTERM, SIGINT}, {SIGINT, SIGTERM}, {SIGHUP, SIGPIPE}, {SIGPIPE, SIGHUP}, {SIGINT, SIGINT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "signal " << c.first << " then " << c.second);
    const StopSignals signals;
    EXPECT_EQ(StopSignals::exitCode(), 0);
    ASSERT_EQ(std::raise(c.first), 0);
    EXPECT_EQ(*StopSignals::caught(), c.first);
    ASSERT_EQ(std::raise(c.second), 0);
    EXPECT_EQ(*StopSignals::caught(), c.first) << "the second signal took the first's place";
    EXPECT_EQ(StopSignals::exitCode(), 128 + c.first);
  }
}

}  // namespace
}  // namespace host
