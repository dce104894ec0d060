// The graphics library's calls on a machine, as the program makes them.
#include "platform/graph.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/graph_test_support.h"
#include "platform/machine.h"

namespace pc {
namespace {

using bgi::testing::Box;
using bgi::testing::DataFileBytes;
using bgi::testing::InkBox;
using bgi::testing::ScratchFolder;

// What the host sees of the library: console lines and the switches of the display.
struct RecordingHost : HostSeam {
  void consoleLine(std::string_view text) override { lines.emplace_back(text); }
  void graphicsMode(bool on) override { modes.push_back(on); }
  std::vector<std::string> lines;
  std::vector<bool> modes;
};

// The library's calls take no machine as an argument, so a test reaches its own machine through
// `scope` and keeps this object alive while it makes them.
struct GraphMachine {
  explicit GraphMachine(std::filesystem::path folder = SPLITSHOT_DATA_DIR)
      : machine(Config(std::move(folder)), &host), scope(machine) {}
  static MachineConfig Config(std::filesystem::path folder) {
    MachineConfig config;
    config.currentDirectory = std::move(folder);
    config.echoConsole = false;
    return config;
  }
  // The program's graphics start-up: register svga256, start graphics, set mode 0.
  void start() {
    graph::InstallUserDriver("svga256", [] { return std::int16_t{0}; });
    // Reading the code also clears it. A failed ASSERT leaves only start(), so the test that
    // called it carries on.
    ASSERT_EQ(graph::GraphResult(), graph::grOk);
    std::int16_t driver = graph::Detect, mode = 0;
    graph::InitGraph(driver, mode, "");
    graph::SetGraphMode(0);
  }
  // Members are built in this order: the machine is given the host's address and the scope the
  // machine, so a change of order would hand out an object not yet built. The host also outlives
  // the machine.
  RecordingHost host;
  Machine machine;
  MachineScope scope;
};

const std::string kNotInitialized = "BGI Error: Graphics not initialized (use InitGraph)";

TEST(Graph, StartUpSetsTheModeAndTheDefaults) {
  GraphMachine m;
  m.start();
  // InitGraph and SetGraphMode(0) have both run, yet the host is told of graphics mode a single
  // time.
  EXPECT_EQ(m.host.modes, std::vector<bool>{true});
  EXPECT_EQ(graph::GetMaxX(), 319);
  EXPECT_EQ(graph::GetMaxY(), 199);
  EXPECT_EQ(graph::GetMaxColor(), 255);
  EXPECT_EQ(graph::GetColor(), 255);
  graph::FillSettingsType fill;
  graph::GetFillSettings(fill);
  EXPECT_EQ(fill.pattern, graph::SolidFill);
  EXPECT_EQ(fill.color, 255);

  EXPECT_EQ(graph::GetX(), 0);
  EXPECT_EQ(graph::GetY(), 0);
  graph::CloseGraph();
  EXPECT_EQ(m.host.modes, (std::vector<bool>{true, false}));
  EXPECT_TRUE(m.host.lines.empty());
}

TEST(Graph, ReadingTheResultCodeClearsIt) {
  GraphMachine m;
  m.start();
  // Justification codes run from 0 to 2, so 7 is refused; the first read takes grError and leaves
  // grOk for the second.
  graph::SetTextJustify(7, 0);
  EXPECT_EQ(graph::GraphResult(), graph::grError);
  EXPECT_EQ(graph::GraphResult(), graph::grOk);
}

TEST(Graph, FrameRateCaptionMeasuresInTheBuiltInFont) {
  GraphMachine m;
  m.start();
  // Two characters of 8 pixels at size 1 make 16. The height depends on the size alone, so the
  // empty text is 8 high too.
  EXPECT_EQ(graph::TextWidth("35"), 16);
  EXPECT_EQ(graph::TextHeight("35"), 8);
  EXPECT_EQ(graph::TextHeight(""), 8);
  graph::TextSettingsType text;
  graph::GetTextSettings(text);
  EXPECT_EQ(text.horiz, graph::LeftText);
  EXPECT_EQ(text.vert, graph::TopText);
}

TEST(Graph, LevelCaptionIsDrawnWithOrWithoutTheFont) {
  ScratchFolder noFont;
  // The driver file is there in both rounds, so graphics can start and only the font is lacking in
  // the second.
  noFont.write("SVGA256.BGI", DataFileBytes("SVGA256.BGI"));
  for (bool haveFont : {true, false}) {
    GraphMachine m(haveFont ? std::filesystem::path(SPLITSHOT_DATA_DIR) : noFont.path());
    m.start();
    graph::SetTextStyle(graph::SansSerifFont, graph::HorizDir, 5);
    EXPECT_EQ(graph::GraphResult(), haveFont ? graph::grOk : graph::grFontNotFound);
    graph::SetTextJustify(graph::CenterText, 1);
    graph::SetColor(1);
    graph::SetWriteMode(graph::XorPut);
    // The caption is centred on (319 / 2, 199 / 2) = (159, 99). The hex escapes end at `l` and
    // `m`, which are not hex digits; a letter from a to f there would be taken into the escape.
    graph::OutTextXY(graph::GetMaxX() / 2, graph::GetMaxY() / 2, "B\x94l\x81m 1 : BITTI");
    const Box ink = InkBox(m.machine.vga());
    EXPECT_FALSE(ink.empty());
    if (haveFont) {
      // Both edges belong to a Box, so a difference of 199 is 200 columns.
      EXPECT_GE(ink.right - ink.left, 199);
    } else {
      EXPECT_LT(ink.right - ink.left, 15 * 8) << "the built-in font at size 1";
      EXPECT_LT(ink.bottom - ink.top, 8) << "the built-in font at size 1";
    }
  }
}

// Every drawing call, and setting a mode, before graphics has started.
TEST(Graph, DrawingWithoutGraphicsEndsTheProgram) {
  // An image of 2 x 2 pixels takes 4 bytes of size words and 4 of pixels, so the buffer's size is
  // not what stops the call.
  std::array<std::uint8_t, 16> buffer{};
  const struct {
    const char* call;
    std::function<void()> run;
  } calls[] = {
      {"SetGraphMode", [] { graph::SetGraphMode(0); }},
      {"ClearDevice", [] { graph::ClearDevice(); }},
      {"Circle", [] { graph::Circle(10, 10, 4); }},
      {"Rectangle", [] { graph::Rectangle(0, 20, 319, 199); }},
      {"FloodFill", [] { graph::FloodFill(10, 10, 5); }},
      {"GetImage", [&] { graph::GetImage(0, 0, 1, 1, buffer.data(), buffer.size()); }},
      {"Bar", [] { graph::Bar(100, 50, 103, 100); }},
      {"OutTextXY", [] { graph::OutTextXY(30, 30, "35"); }},
  };
  ScratchFolder noDriver;
  // First without InitGraph at all, then after one that failed for want of the driver file: both
  // must leave the library not initialized.
  for (bool triedToStart : {false, true}) {
    for (const auto& c : calls) {
      GraphMachine m(noDriver.path());
      if (triedToStart) {
        graph::InstallUserDriver("svga256", [] { return std::int16_t{0}; });
        std::int16_t driver = graph::Detect, mode = 0;
        graph::InitGraph(driver, mode, "");
        EXPECT_EQ(graph::GraphResult(), graph::grFileNotFound);
      }
      try {
        c.run();
        ADD_FAILURE() << c.call << " returned";
      } catch (const Termination& t) {
        EXPECT_EQ(t.end.kind, ProgramEnd::Kind::Exit) << c.call;
        EXPECT_EQ(t.end.exitCode, 1) << c.call;
      }
      EXPECT_EQ(m.host.lines, std::vector<std::string>{kNotInitialized}) << c.call;
      EXPECT_TRUE(m.host.modes.empty()) << c.call;
      // A default Box is what InkBox gives for a blank screen.
      EXPECT_EQ(InkBox(m.machine.vga()), Box{}) << c.call;
    }
  }
}

}  // namespace
}  // namespace pc
