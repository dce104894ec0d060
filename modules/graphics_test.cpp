#include "modules/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "modules/test_folder.h"
#include "modules/test_machine.h"
#include "platform/bitmap_font.h"
#include "platform/graph.h"
#include "platform/pc.h"

namespace prog {
namespace {

using testing::EndOf;
using testing::TestFolder;
using testing::TestMachine;

using Window = std::array<std::uint8_t, pc::kVideoWindowSize>;

Window Screen() {
  Window w;
  std::copy_n(pc::VideoWindow(), w.size(), w.begin());
  return w;
}

std::vector<std::uint8_t> Counting(std::size_t n, std::uint8_t from = 1) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), from);
  return bytes;
}

pc::MachineConfig In(const TestFolder& folder) {
  pc::MachineConfig config;
  config.currentDirectory = folder.path();
  return config;
}

pc::MachineConfig WithDriverIn(const TestFolder& folder) {
  folder.CopyFromData({"SVGA256.BGI"});
  return In(folder);
}

// A row of the console's text screen, without trailing blanks.
std::string ConsoleRow(pc::Machine& m, int row) {
  const auto& cells = m.textScreen().cells;
  std::string text(cells.begin() + row * pc::TextScreen::kColumns,
                   cells.begin() + (row + 1) * pc::TextScreen::kColumns);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Graphics started from a folder that holds the driver, with a picture background of colour 7
// so that the captions' black boxes show.
struct Pictures : ::testing::Test {
  Pictures() : tm(WithDriverIn(folder)) {
    StartGraphics(0, "");
    graph::SetFillStyle(graph::SolidFill, 7);
    graph::Bar(0, 0, 319, 199);
    graph::SetFillStyle(graph::SolidFill, graph::GetMaxColor());
    background = Screen();
  }
  // The screen as it should look with just this caption drawn at (0, 0) over the background, in
  // the built-in font at size 1: a black box of 8 columns a character plus one by 9 rows, and
  // each character's glyph in its 8 x 8 cell in the drawing colour, 255.
  Window WithCaption(const std::string& text) const {
    Window expected = background;
    const int width = 8 * static_cast<int>(text.size());
    for (int y = 0; y <= 8; ++y) {
      for (int x = 0; x <= width; ++x) expected[y * 320 + x] = 0;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      const pc::BitmapGlyph& glyph = pc::BitmapFontGlyph(static_cast<std::uint8_t>(text[i]));
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          if (glyph[y] & (0x80 >> x)) expected[y * 320 + 8 * i + x] = 255;
        }
      }
    }
    return expected;
  }
  Window background;
  TestFolder folder;
  TestMachine tm;
};

TEST_F(Pictures, AFileFillsTheBufferFromItsFirstByteAsFarAsItHolds) {
  struct Case {
    const char* what;
    std::size_t fileSize;
    std::size_t read;  // bytes that reach the buffer
  };
  const Case cases[] = {
      {"empty: nothing read", 0, 0},
      {"short: only its bytes", 100, 100},
      {"exactly the capacity", 380, 380},
      {"longer than the buffer: only what fits", 1000, 380},
  };
  for (const Case& c : cases) {
    const auto file = Counting(c.fileSize, 10);
    folder.Write("resim7", file);
    // Read twice, as resim8 is for two sprites, each time into a buffer between guard bytes
    // that nothing may touch.
    for (int time = 1; time <= 2; ++time) {
      std::array<std::uint8_t, 380 + 64> memory;
      memory.fill(0xEE);
      const std::span<std::uint8_t> buffer(memory.data() + 32, 380);
      LoadPicture("resim7", buffer);
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.read, file.begin()))
          << c.what << ", read " << time;
      EXPECT_TRUE(std::all_of(buffer.begin() + c.read, buffer.end(), [](auto b) {
        return b == 0xEE;
      })) << c.what;
      EXPECT_TRUE(
          std::all_of(memory.begin(), memory.begin() + 32, [](auto b) { return b == 0xEE; }));
      EXPECT_TRUE(std::all_of(memory.end() - 32, memory.end(), [](auto b) { return b == 0xEE; }))
          << c.what;
    }
    EXPECT_TRUE(Screen() == background) << c.what << ": a picture read draws nothing";
  }
}

TEST_F(Pictures, AFileThatCannotBeOpenedIsReportedAndLeavesTheBuffer) {
  struct Case {
    const char* what;
    bool readOnly;
    const char* caption;
  };
  const Case cases[] = {
      {"missing", false, "HATA (2)"},
      {"read-only: the open asks for writing too", true, "HATA (5)"},
  };
  for (const Case& c : cases) {
    if (c.readOnly) {
      folder.Write("resim6", Counting(50));
      folder.MakeReadOnly("resim6");
    }
    std::array<std::uint8_t, 2800> buffer;
    buffer.fill(0x5A);
    const Window expected = WithCaption(c.caption);
    LoadPicture("resim6", buffer);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](auto b) { return b == 0x5A; }))
        << c.what;
    EXPECT_EQ(Screen(), expected) << c.what;
  }
}

TEST_F(Pictures, EachErrorCaptionIsDrawnOverTheLastOne) {
  // At start-up the text is the built-in font, so the two captions are equally wide and the
  // second box covers the first caption entirely.
  folder.Write("resim4", Counting(20));
  folder.MakeReadOnly("resim4");
  std::array<std::uint8_t, 2800> buffer{};
  LoadPicture("resim3", buffer);
  const Window firstCaption = Screen();
  const Window expected = WithCaption("HATA (5)");
  LoadPicture("resim4", buffer);
  EXPECT_NE(Screen(), firstCaption);
  EXPECT_EQ(Screen(), expected);
}

TEST(StartGraphics, TheModeIsSetWithTheDriverOfTheCurrentDirectory) {
  TestFolder folder;
  TestMachine tm(WithDriverIn(folder));
  StartGraphics(0, "");
  EXPECT_EQ(graph::GetMaxX(), 319);
  EXPECT_EQ(graph::GetMaxY(), 199);
  EXPECT_EQ(graph::GetMaxColor(), 255);
  EXPECT_EQ(graph::GetColor(), 255);
}

TEST(StartGraphics, WithoutTheDriverFileTheModeCannotBeSet) {
  TestFolder folder;
  TestMachine tm(In(folder));
  const pc::ProgramEnd end = EndOf([] { StartGraphics(0, ""); });
  EXPECT_EQ(end.kind, pc::ProgramEnd::Kind::Exit);
  EXPECT_EQ(end.exitCode, 1);
  EXPECT_EQ(ConsoleRow(tm.machine, 0), "BGI Error: Graphics not initialized (use InitGraph)");
}

TEST(StartGraphics, ADriverThatCannotBeRegisteredEndsTheProgramBeforeAnyGraphics) {
  TestFolder folder;
  TestMachine tm(WithDriverIn(folder));
  // The library's table of user drivers is full.
  const char* others[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
  for (const char* name : others) graph::InstallUserDriver(name, DetectSvga256);
  graph::GraphResult();
  const pc::ProgramEnd end = EndOf([] { StartGraphics(0, ""); });
  EXPECT_EQ(end.kind, pc::ProgramEnd::Kind::Exit);
  EXPECT_EQ(end.exitCode, 1);
  EXPECT_EQ(ConsoleRow(tm.machine, 0), "Error installing TestDriver");
  EXPECT_FALSE(tm.machine.graph().active);
}

TEST(StartGraphics, AnyEndOfTheProgramLeavesGraphicsMode) {
  TestFolder folder;
  TestMachine tm(WithDriverIn(folder));
  StartGraphics(0, "");
  const pc::ProgramEnd end = EndOf([] { pc::RunError(200); });
  EXPECT_EQ(end.error, 200);
  EXPECT_FALSE(tm.machine.graph().active);
}

}  // namespace
}  // namespace prog
