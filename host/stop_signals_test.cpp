// The exit code of a run stopped from outside comes from the first signal, whatever follows it
// (a second Ctrl+C, or the SIGHUP of a terminal closed while the run was ending).
#include "host/stop_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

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

// Around a call that may never come back, a signal ends the process there and then with its
// exit code; once the call is over, a signal is only kept again.
TEST(StopSignalsDeathTest, WhileEndingAtOnceASignalEndsTheProcessWithItsCode) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::testing::Message() << "signal " << signal);
    EXPECT_EXIT(
        {
          const StopSignals signals;
          const StopSignals::EndAtOnce atOnce;
          // Exit code 0 if the signal did not end it, 1 if it could not be raised.
          std::_Exit(std::raise(signal) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(128 + signal), "");
  }
  const StopSignals signals;
  { const StopSignals::EndAtOnce atOnce; }
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_EQ(StopSignals::exitCode(), 128 + SIGTERM);
}

}  // namespace
}  // namespace host
