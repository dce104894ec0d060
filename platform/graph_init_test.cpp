/*
 * Checks driver registration and the life of a graphics session, using driver and font files
 * placed in scratch folders. Most tests register callbacks, call InitGraph and look at the result
 * code, the returned driver number and whether graphics is active. The callbacks write to a shared
 * log, which shows who was asked and in what order. The last tests start from a running session
 * and check what a mode change resets and what closing keeps.
 */
#include "platform/graph_init.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graph_test_support.h"
#include "platform/graph_text.h"

namespace pc::bgi {
namespace {

using testing::Box;
using testing::DataFileBytes;
using testing::InkBox;
using testing::Mode0;
using testing::ScratchFolder;
using testing::Scribble;

// The callbacks take no arguments and are compared as plain functions, so their log has to be a
// global. It outlives a test; clear it before relying on its contents.
std::vector<std::string> asked;
std::int16_t Declines() {
  asked.push_back("declines");
  return -1;
}
std::int16_t AnswersMode0() {
  asked.push_back("mode 0");
  return 0;
}
// A valid answer as far as detection goes, since it is not negative, but the driver file has no
// such mode; the failure must come from the later mode check.
std::int16_t AnswersMode3() {
  asked.push_back("mode 3");
  return 3;
}

TEST(GraphInit, UserDriversAreNumberedInOrderOfRegistration) {
  GraphState state;
  EXPECT_EQ(InstallUserDriver(state, "svga256", AnswersMode0), kFirstUserDriver);
  EXPECT_EQ(state.result, graph::grOk);
  EXPECT_EQ(InstallUserDriver(state, "other", Declines), kFirstUserDriver + 1);
  // The third registration returns 11 again and swaps the callback, so the table still has two
  // entries.
  EXPECT_EQ(InstallUserDriver(state, "SVGA256", Declines), kFirstUserDriver)
      << "the same name, whatever its case, is the same driver";
  EXPECT_EQ(state.drivers.size(), 2u);
  EXPECT_EQ(state.drivers[0].detect, Declines);

  // One name is empty and the other has 11 characters, over the limit of 8. The result is reset
  // first so that an error left by the previous name cannot satisfy the check.
  for (std::string_view bad : {"", "TOOLONGNAME"}) {
    state.result = graph::grOk;
    EXPECT_EQ(InstallUserDriver(state, bad, Declines), graph::grError) << "'" << bad << "'";
    EXPECT_EQ(state.result, graph::grError);
  }
  // Two drivers are registered already, so this adds D2 to D9 and reaches the limit of ten. Naming
  // them by the table's size keeps the names distinct; a repeated name would not make the table
  // grow, and the loop would not end.
  while (state.drivers.size() < kMaxUserDrivers) {
    InstallUserDriver(state, std::string("D").append(std::to_string(state.drivers.size())),
                      Declines);
  }
  state.result = graph::grOk;
  EXPECT_EQ(InstallUserDriver(state, "ONEMORE", Declines), graph::grError) << "the table is full";
  EXPECT_EQ(state.result, graph::grError);
}

TEST(GraphInit, DetectAsksTheCallbacksInOrderUntilOneAnswers) {
  ScratchFolder folder;
  folder.write("svga256.bgi", DataFileBytes("SVGA256.BGI"));
  GraphState state;
  auto vga = std::make_unique<Vga>();
  InstallUserDriver(state, "NONE", Declines);
  InstallUserDriver(state, "SVGA256", AnswersMode0);
  InstallUserDriver(state, "LATER", AnswersMode0);
  asked.clear();
  // Mode 7 is a value the callback must overwrite: afterwards the mode has to be 0, the answer of
  // the second driver. The third would answer too, but must not be asked.
  std::int16_t driver = graph::Detect, mode = 7;
  InitGraph(state, *vga, folder.path(), driver, mode, "");
  EXPECT_EQ(asked, (std::vector<std::string>{"declines", "mode 0"}));
  EXPECT_EQ(state.result, graph::grOk);
  EXPECT_TRUE(state.active);
  EXPECT_EQ(driver, kFirstUserDriver + 1);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(state.driverNumber, kFirstUserDriver + 1);
}

TEST(GraphInit, DriverThatCannotBeLoadedLeavesGraphicsOff) {
  const auto good = DataFileBytes("SVGA256.BGI");
  auto truncated = good;
  truncated.pop_back();
  const auto font = DataFileBytes("SANS.CHR");
  // Both of these files are well formed. The first has a usable mode but the wrong name, the
  // second the right name but an unusable mode, so each reaches its own check in InitGraph.
  const auto otherName = SerializeBgiDriver({"VGA", {{320, 200, 256, 5, 6}}});
  const auto otherMode = SerializeBgiDriver({"SVGA256", {{640, 480, 256, 1, 1}}});
  const struct {
    const char* what;
    const std::vector<std::uint8_t>* file;  // written as SVGA256.BGI; null: none
    graph::DetectFunc detect;
    std::int16_t result;
  } cases[] = {
      {"nobody answers", &good, Declines, graph::grNotDetected},
      {"no driver file", nullptr, AnswersMode0, graph::grFileNotFound},
      {"truncated", &truncated, AnswersMode0, graph::grInvalidDriver},
      {"a font file", &font, AnswersMode0, graph::grInvalidDriver},
      {"another driver's file", &otherName, AnswersMode0, graph::grInvalidDriver},
      {"a mode the driver does not have", &good, AnswersMode3, graph::grInvalidMode},
      {"not the 320 x 200 mode", &otherMode, AnswersMode0, graph::grInvalidMode},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    if (c.file) folder.write("SVGA256.BGI", *c.file);
    GraphState state;
    auto vga = std::make_unique<Vga>();
    // The window gets a picture first, because clearing a blank one would not be noticed.
    // InitGraph must not touch it before all the checks have passed.
    Scribble(*vga);
    const auto before = vga->window;
    InstallUserDriver(state, "svga256", c.detect);
    std::int16_t driver = graph::Detect, mode = 0;
    InitGraph(state, *vga, folder.path(), driver, mode, "");
    EXPECT_EQ(state.result, c.result) << c.what;
    EXPECT_EQ(driver, c.result) << c.what;
    EXPECT_FALSE(state.active) << c.what;
    EXPECT_EQ(vga->window, before) << c.what << ": the screen is untouched";
  }
}

TEST(GraphInit, ADriverNumberNamesARegisteredDriver) {
  ScratchFolder folder;
  folder.write("SVGA256.BGI", DataFileBytes("SVGA256.BGI"));
  // With one driver registered, 11 is the only valid number: 9 lies below the user drivers and 12
  // is one past the last.
  for (std::int16_t number : {std::int16_t{9}, std::int16_t{kFirstUserDriver + 1}}) {
    GraphState state;
    auto vga = std::make_unique<Vga>();
    InstallUserDriver(state, "SVGA256", Declines);
    std::int16_t driver = number, mode = 0;
    InitGraph(state, *vga, folder.path(), driver, mode, "");
    EXPECT_EQ(state.result, graph::grInvalidDriver) << number;
  }
  GraphState state;
  auto vga = std::make_unique<Vga>();
  // This callback would refuse under detection, so a successful start shows that a driver given by
  // number is used without asking it.
  InstallUserDriver(state, "SVGA256", Declines);
  std::int16_t driver = kFirstUserDriver, mode = 0;
  InitGraph(state, *vga, folder.path(), driver, mode, "");
  EXPECT_TRUE(state.active) << "given by number, the driver is not asked";
}

TEST(GraphInit, DriverAndFontAreReadFromTheDriverPath) {
  ScratchFolder folder;
  // The folder and file names are in mixed case, while InitGraph asks for BGI and SVGA256.BGI, so
  // the names must match whatever their case.
  folder.write("Bgi/Svga256.Bgi", DataFileBytes("SVGA256.BGI"));
  folder.write("Bgi/Sans.Chr", DataFileBytes("SANS.CHR"));
  GraphState state;
  auto vga = std::make_unique<Vga>();
  InstallUserDriver(state, "svga256", AnswersMode0);
  std::int16_t driver = graph::Detect, mode = 0;
  InitGraph(state, *vga, folder.path(), driver, mode, "BGI\\");
  ASSERT_TRUE(state.active);
  // The call passes the root folder, but the font lies in Bgi. It can be found only through the
  // path that InitGraph stored in the state.
  SetTextStyle(state, folder.path(), graph::SansSerifFont, graph::HorizDir, 5);
  EXPECT_EQ(state.result, graph::grOk);
  EXPECT_EQ(state.text.font, graph::SansSerifFont);
}

TEST(GraphInit, SettingAModeRestoresTheDefaults) {
  Mode0 m;
  // From here on, everything a mode change should reset is moved off its default, so that a
  // setting left alone shows up below.
  SetTextStyle(m.state, SPLITSHOT_DATA_DIR, graph::SansSerifFont, graph::HorizDir, 5);
  m.state.color = 1;
  m.state.writeMode = graph::XorPut;
  m.state.fill = {graph::SolidFill, 15};
  m.state.text.horiz = graph::CenterText;
  m.state.text.vert = graph::BottomText;
  m.state.x = 3;
  m.vga->palette[7] = {1, 2, 3};
  Scribble(*m.vga);
  // The last byte checked lies beyond the 64,000 of the screen; a mode change clears it as well,
  // unlike ClearScreen.
  m.vga->window[65535] = 9;

  SetGraphMode(m.state, *m.vga, 0);
  EXPECT_EQ(m.state.color, 255);
  EXPECT_EQ(m.state.writeMode, graph::CopyPut);
  EXPECT_EQ(m.state.fill.pattern, graph::SolidFill);
  EXPECT_EQ(m.state.fill.color, 255);
  EXPECT_EQ(m.state.text.font, graph::DefaultFont);
  EXPECT_EQ(m.state.text.charSize, 1);
  EXPECT_EQ(m.state.text.direction, graph::HorizDir);
  EXPECT_EQ(m.state.text.horiz, graph::LeftText);
  EXPECT_EQ(m.state.text.vert, graph::TopText);
  EXPECT_EQ(m.state.x, 0);
  EXPECT_EQ(m.state.y, 0);
  EXPECT_EQ(m.vga->palette, DefaultPalette());
  EXPECT_EQ(InkBox(*m.vga), Box{});
  EXPECT_EQ(m.vga->window[65535], 0);
  EXPECT_EQ(m.state.modeInfo, (BgiMode{320, 200, 256, 5, 6}));

  // The colour is moved off the default 255, so a refused mode that still applied the defaults
  // would be noticed.
  m.state.color = 4;
  SetGraphMode(m.state, *m.vga, 1);
  EXPECT_EQ(m.state.result, graph::grInvalidMode);
  EXPECT_EQ(m.state.color, 4) << "a mode the driver lacks changes nothing";
}

TEST(GraphInit, CloseGraphLetsGoOfDriverAndFont) {
  Mode0 m;
  SetTextStyle(m.state, SPLITSHOT_DATA_DIR, graph::SansSerifFont, graph::HorizDir, 5);
  // The font must really be loaded here, or the later check that it is gone would prove nothing.
  ASSERT_TRUE(m.state.sans);
  InstallUserDriver(m.state, "SVGA256", AnswersMode0);
  CloseGraph(m.state);
  EXPECT_FALSE(m.state.active);
  EXPECT_FALSE(m.state.driver);
  EXPECT_FALSE(m.state.sansLoaded);
  EXPECT_FALSE(m.state.sans);
  EXPECT_EQ(m.state.drivers.size(), 1u) << "registration outlives the session";
}

}  // namespace
}  // namespace pc::bgi
