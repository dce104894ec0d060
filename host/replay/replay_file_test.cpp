/*
 * Checks that replay text survives writing and reading back, and that bad text is refused with a
 * message naming the right line. The tests build text with the Append functions or by hand, pass
 * it to ParseReplay and look at the replay, the warning or the error that comes back. No state is
 * shared between tests. Tests that reach into a state count its fields in one row: first the
 * global fields, then the balls slot by slot, so a field of slot s is at kGlobalFieldCount + (s -
 * 1) * kBallFieldCount plus its place in the slot.
 */
#include "host/replay/replay_file.h"

#include <gtest/gtest.h>

namespace host {
namespace {

constexpr const char* kHeader =
    R"({"splitshot":"replay","version":1,"seed":305419896,"calibration":1500})"
    "\n";

// Builds a frame line with every member present and values that change with n, so that a field
// that is dropped, swapped or taken from another frame shows in the round trip. n must not be
// negative, or the remainders below could be negative too.
FrameLine FullFrame(std::int64_t n) {
  FrameLine f;
  f.frame = n;
  // Frame 3 gets '+' and frames 1, 2 and 4 get 0, which is a key value in its own right and not a
  // missing key.
  f.key = static_cast<std::uint8_t>(n % 3 == 0 ? '+' : 0);
  // Neighbouring inputs differ: for n = 1 left is false, right is true, space is false and so on.
  for (int i = 0; i < kInputCount; ++i) f.inputs[i] = (n + i) % 2 == 0;
  f.hasClock = true;
  f.clock = {0x4728C000u + static_cast<std::uint32_t>(n), 0x3F800000u};
  f.hasSounds = true;
  // For an even n the list stays empty while hasSounds is true, so the round trip also covers an
  // empty array, which is not the same as a missing one.
  if (n % 2) f.sounds = {Sound::FireSound, Sound::Beep};
  f.hasState = true;
  f.state.present.set();
  for (int i = 0; i < kStateFieldCount; ++i) {
    const StateField& field = FieldAt(i);
    switch (field.type) {
      case FieldType::Real:
        // Adding i + n gives neighbouring Real fields different bits, so two of them that change
        // places are noticed.
        f.state.values[i] = 0x4CCCCCCCCD7Dull + static_cast<std::uint64_t>(i + n);
        break;
      case FieldType::Int:
        // The remainder lies between 0 and max - min, so the value stays in the field's own range.
        // With min 0 and max 9, i = 2 and n = 1 would give 15 % 10 = 5.
        f.state.values[i] =
            static_cast<std::uint64_t>(field.min + (i * 7 + n) % (field.max - field.min + 1));
        break;
      case FieldType::Bool:
        f.state.values[i] = (i + n) % 2;
        break;
    }
  }
  return f;
}

TEST(ReplayFileTest, WhatIsWrittenReadsBackAndWritesTheSameBytes) {
  std::string text;
  AppendHeaderLine(text, {305419896u, 1500});
  for (int n = 1; n <= 4; ++n) AppendFrameLine(text, FullFrame(n));
  // The error code stands before the exit code. For an error end the two must be equal, or the
  // reader refuses the line.
  AppendEndLine(text, {EndKind::Error, 205, 205});

  std::string error;
  const auto replay = ParseReplay(text, error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->header.seed, 305419896u);
  EXPECT_EQ(replay->header.calibration, 1500);
  ASSERT_EQ(replay->frames.size(), 4u);
  ASSERT_TRUE(replay->end);
  EXPECT_EQ(*replay->end, (EndLine{EndKind::Error, 205, 205}));

  // Writing again what was read compares everything at once, clock bits and state words included,
  // with no check for each field.
  std::string again;
  AppendHeaderLine(again, replay->header);
  for (const FrameLine& f : replay->frames) AppendFrameLine(again, f);
  AppendEndLine(again, *replay->end);
  EXPECT_EQ(again, text);
}

TEST(ReplayFileTest, WritesTheFieldsInTheFormatsOrder) {
  FrameLine f;
  f.frame = 1;
  // Zero and false are values that were set, so they must be written. Only an empty optional or a
  // has flag that is false leaves its member out, as happens to the state here.
  f.key = 0;
  f.inputs.fill(false);
  f.hasClock = true;
  f.clock = {0x4728C000u};
  f.hasSounds = true;
  f.sounds = {Sound::FireSound};
  std::string text;
  AppendFrameLine(text, f);
  EXPECT_EQ(text, R"({"frame":1,"key":0,"left":false,"right":false,"space":false,"mouse":false,)"
                  R"("rshift":false,"esc":false,"clock":["4728C000"],"sounds":["FireSound"]})"
                  "\n");
  text.clear();
  // With no error code there is no "error" member, but the exit code 0 is present and so is
  // written.
  AppendEndLine(text, {EndKind::Escape, std::nullopt, 0});
  EXPECT_EQ(text, "{\"end\":\"escape\",\"exit\":0}\n");
  text.clear();
  // Without a state the header is of version 1, and the absent seed and calibration leave no
  // members behind.
  AppendHeaderLine(text, {});
  EXPECT_EQ(text, "{\"splitshot\":\"replay\",\"version\":1}\n");
  // A recording from a state is of version 2, with the state's bytes in Base64; they read back.
  text.clear();
  ReplayHeader fromState;
  fromState.calibration = 7;
  // Four bytes are one full group of three and one byte over, so the Base64 text ends in two
  // padding signs.
  fromState.state = std::vector<std::uint8_t>{'f', 'o', 'o', 'b'};
  AppendHeaderLine(text, fromState);
  EXPECT_EQ(text,
            "{\"splitshot\":\"replay\",\"version\":2,\"calibration\":7,\"state\":\"Zm9vYg==\"}\n");
  std::string error;
  const auto read = ParseReplay(text, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->header.state, fromState.state);
  EXPECT_EQ(read->header.calibration, 7);

  StateWords words{};
  words[2] = 5;  // lives
  std::string state;
  AppendStateJson(state, words);
  // All words but one are zero: a Real shows as 12 zero digits, an Int as 0 and a Bool as false.
  // The expected text runs through the whole first slot and up to the second.
  EXPECT_TRUE(state.starts_with(R"({"stepSize":"000000000000","playerX":0,"lives":5,)"
                                R"("shieldActive":false,"harpoonActive":false,"harpoonX":0,)"
                                R"("harpoonY":0,"bonusActive":false,"bonusX":0,)"
                                R"("bonusClock":"000000000000","frameCount":0,)"
                                R"("fpsClock":"000000000000","lastKey":0,"allCleared":false,)"
                                R"("balls":[{"active":false,"x":"000000000000",)"
                                R"("y":"000000000000","launchY":"000000000000",)"
                                R"("speedX":"000000000000","speedY":"000000000000",)"
                                R"("launchSpeed":"000000000000","dirX":0,"dirY":0,)"
                                R"("flightTime":"000000000000"},{)"))
      << state;
  EXPECT_TRUE(state.ends_with("}]}"));
}

TEST(ReplayFileTest, AHandWrittenScriptHoldsOnlyWhatItSets) {
  // Frame numbers need not start at 1. The second frame line has extra spaces and an unknown
  // nested member, both of which are accepted. The balls array lists all 15 slots because a
  // shorter one is refused, though an empty slot sets nothing.
  const std::string text =
      std::string(R"({"splitshot":"replay","version":1})") + "\n" + R"({"frame":40,"space":true})" +
      "\n" + R"( { "frame" : 41 , "key" : 43 , "note" : {"any":[1,"thing"]} } )" + "\n" +
      R"({"frame":42,"state":{"lives":4,"balls":[{},{"active":true},{},{},{},{},{},{},{},{},{},{},)"
      R"({},{},{}]}})" +
      "\n";
  std::string error;
  const auto replay = ParseReplay(text, error);
  ASSERT_TRUE(replay) << error;
  EXPECT_FALSE(replay->header.seed);
  EXPECT_FALSE(replay->header.calibration);
  EXPECT_FALSE(replay->end);
  ASSERT_EQ(replay->frames.size(), 3u);
  const FrameLine& f40 = replay->frames[0];
  EXPECT_EQ(f40.frame, 40);
  EXPECT_FALSE(f40.key);
  EXPECT_EQ(f40.inputs[2], true);
  // This tests whether the optional holds a value: left was not given, which differs from being
  // given as false.
  EXPECT_FALSE(f40.inputs[0]);
  EXPECT_FALSE(f40.hasClock || f40.hasSounds || f40.hasState);
  EXPECT_EQ(replay->frames[1].key, '+');
  const FrameLine& f42 = replay->frames[2];
  ASSERT_TRUE(f42.hasState);
  // The two fields are lives and the active flag of slot 2; the 14 empty slots set no bits.
  EXPECT_EQ(f42.state.present.count(), 2u);
  EXPECT_TRUE(f42.state.present.test(2));
  // Slot 2 begins one slot past the globals, and active is the first field of a slot, so nothing
  // more is added.
  const int slot2Active = kGlobalFieldCount + kBallFieldCount;
  EXPECT_TRUE(f42.state.present.test(slot2Active));
  EXPECT_EQ(f42.state.values[slot2Active], 1u);
  // The result points into the deque itself, and a number without a line gives null, even one
  // below the first frame.
  EXPECT_EQ(replay->find(41), &replay->frames[1]);
  EXPECT_EQ(replay->find(39), nullptr);
}

TEST(ReplayFileTest, RefusesABadFileNamingTheLine) {
  struct Case {
    std::string text;
    const char* message;
  };
  const std::string h = kHeader;
  // An empty message: the file is read.
  const Case cases[] = {
      {"", "line 1: empty file"},
      {"{\"frame\":1}\n", "line 1: not a replay header"},
      {"{\"splitshot\":\"game\",\"version\":1}\n",
       "line 1: the header's \"splitshot\" must be \"replay\""},
      {"{\"splitshot\":\"replay\",\"version\":3}\n", "line 1: unsupported \"version\""},
      {"{\"splitshot\":\"replay\",\"version\":2}\n", "line 1: a replay of version 2 must hold"},
      {"{\"splitshot\":\"replay\",\"version\":2,\"state\":\"Zg=\"}\n", "line 1: \"state\" must be"},
      {"{\"splitshot\":\"replay\",\"version\":2,\"state\":1}\n", "line 1: \"state\" must be"},
      {"{\"splitshot\":\"replay\",\"version\":1,\"state\":\"not read\"}\n", ""},
      {"{\"splitshot\":\"replay\"}\n", "line 1: the header has no \"version\""},
      {"{\"splitshot\":\"replay\",\"version\":1,\"seed\":-1}\n", "line 1: \"seed\" must be"},
      {"{\"splitshot\":\"replay\",\"version\":1,\"calibration\":0}\n",
       "line 1: \"calibration\" must be"},
      {"[1]\n", "line 1: expected a JSON object"},
      {h + "{\"frame\":1\n", "line 2: expected ','"},
      {h + "{\"frame\":1}\n\n{\"frame\":2}\n", "line 3: empty line"},
      {h + "{\"frame\":2}\n{\"frame\":1}\n", "line 3: frame 1 comes after frame 2"},
      {h + "{\"frame\":2}\n{\"frame\":2}\n", "line 3: frame 2 is repeated"},
      {h + "{\"frame\":0}\n", "line 2: \"frame\" must be a whole number from 1"},
      {h + "{\"frame\":1.5}\n", "line 2: \"frame\" must be"},
      {h + "{\"frame\":\"1\"}\n", "line 2: \"frame\" must be"},
      {h + "{\"frame\":1,\"key\":255}\n", ""},  // the highest character code
      {h + "{\"frame\":1,\"key\":256}\n", "line 2: \"key\" must be a character code"},
      {h + "{\"frame\":1,\"left\":1}\n", "line 2: \"left\" must be true or false"},
      {h + "{\"frame\":1,\"esc\":\"no\"}\n", "line 2: \"esc\" must be true or false"},
      {h + "{\"frame\":1,\"clock\":\"4728C000\"}\n", "line 2: \"clock\" must be an array"},
      {h + "{\"frame\":1,\"clock\":[\"4728C00\"]}\n",
       "line 2: \"clock\": expected a Single as 8 hex digits"},
      {h + "{\"frame\":1,\"clock\":[\"4728C00G\"]}\n", "line 2: \"clock\": expected a Single"},
      {h + "{\"frame\":1,\"sounds\":[\"Boom\"]}\n", "line 2: \"sounds\": unknown sound \"Boom\""},
      {h + "{\"frame\":1,\"sounds\":[1]}\n", "line 2: \"sounds\": expected a sound's name"},
      {h + "{\"frame\":1,\"state\":[]}\n", "line 2: \"state\" must be an object"},
      {h + "{\"frame\":1,\"state\":{\"stepSize\":\"7DCDCCCCCC4\"}}\n",
       "line 2: stepSize: expected a Real as 12 hex digits"},
      {h + "{\"frame\":1,\"state\":{\"stepSize\":\"7DCDCCCCCC4X\"}}\n",
       "line 2: stepSize: expected a Real"},
      {h + "{\"frame\":1,\"state\":{\"playerX\":32768}}\n",
       "line 2: playerX: 32768 is out of range"},
      {h + "{\"frame\":1,\"state\":{\"lives\":true}}\n", "line 2: lives: expected a whole number"},
      {h + "{\"frame\":1,\"state\":{\"allCleared\":0}}\n",
       "line 2: allCleared: expected true or false"},
      {h + "{\"frame\":1,\"state\":{\"balls\":[{},{},{\"x\":\"00\"}]}}\n",
       "line 2: balls[3].x: expected a Real"},
      {h + "{\"frame\":1,\"state\":{\"balls\":[{},{\"dirX\":200}]}}\n",
       "line 2: balls[2].dirX: 200 is out of range"},
      {h + "{\"frame\":1,\"state\":{\"balls\":[" + std::string(15 * 3, ' ') + "{}" +
           [] {
             std::string s;
             // Fifteen more slots after the one written out make 16, one over the limit.
             for (int i = 0; i < 15; ++i) s += ",{}";
             return s;
           }() +
           "]}}\n",
       "line 2: balls: more than 15 slots"},
      {h + "{\"frame\":1,\"state\":{\"balls\":[1]}}\n", "line 2: balls: expected an object"},
      {h + "{\"frame\":1,\"end\":\"escape\"}\n", ""},  // written order: a frame line, end ignored
      {h + "{\"end\":\"escape\",\"frame\":1}\n", "line 2: a line cannot be both"},
      {h + "{\"end\":\"won\"}\n", "line 2: unknown end \"won\""},
      {h + "{\"end\":\"error\",\"error\":\"205\"}\n", "line 2: \"error\" must be a whole number"},
      {h + "{\"end\":\"escape\",\"exit\":0}\n{\"frame\":1}\n", "line 3: a line after the end line"},
      {h + "{\"what\":1}\n", "line 2: neither a frame line"},
      {h + "{\"frame\":1}} \n", "line 2: unexpected text after the value"},
      {h + "{\"frame\":1,\"key\":0} {\n", "line 2: unexpected text after the value"},
      {h + "{\"frame\":1,\"state\":{\"bogus\":1}}\n", "line 2: state: unknown field \"bogus\""},
      {h + "{\"frame\":1,\"state\":{\"balls\":[{\"z\":1}]}}\n",
       "line 2: balls[1]: unknown field \"z\""},
      {h + "{\"frame\":1,\"state\":{\"balls\":[{},{}]}}\n",
       "line 2: balls: 2 slots, where there are 15"},
      {h + "{\"frame\":1,\"state\":{\"balls\":[]}}\n", "line 2: balls: 0 slots"},
      {h + "{\"end\":\"stopped\",\"exit\":256}\n",
       "line 2: \"exit\" must be a whole number from 0"},
      {h + "{\"end\":\"stopped\",\"exit\":-1}\n", "line 2: \"exit\" must be"},
      {h + "{\"end\":\"stopped\",\"exit\":143}\n", ""},
      {h + "{\"end\":\"gameover\",\"exit\":1}\n", "line 2: \"exit\" 1 does not agree"},
      {h + "{\"end\":\"level\",\"exit\":0}\n", ""},
      {h + "{\"end\":\"error\",\"error\":205,\"exit\":0}\n", "line 2: \"exit\" 0 does not agree"},
      {h + "{\"end\":\"error\",\"error\":205,\"exit\":205}\n", ""},
      {h + "{\"frame\":1\n{\"frame\":2}\n", "line 2: expected ','"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto replay = ParseReplay(c.text, error);
    if (*c.message == 0) {
      EXPECT_TRUE(replay) << error;
      continue;
    }
    EXPECT_FALSE(replay);
    // Only the beginning is compared, so the table may leave off the rest of a long message.
    EXPECT_TRUE(error.starts_with(c.message)) << error;
  }
}

// A recording cut while a line was written (a kill, a full disk) is a recording of its whole
// lines: the cut line is passed over with a warning that names it.
TEST(ReplayFileTest, ALastLineCutShortIsIgnoredWithAWarning) {
  const std::string whole = std::string(R"({"splitshot":"replay","version":1})") + "\n" +
                            R"({"frame":1,"space":true,"sounds":["FireSound"]})" + "\n" +
                            R"({"frame":2,"key":43})" + "\n" + R"({"end":"escape","exit":0})" +
                            "\n";
  // Finds the start of the frame 2 line. The inner search skips the final line end and finds the
  // one before the end line; the outer search finds the one before frame 2, and + 1 steps past it.
  const std::size_t lastTwo = whole.rfind('\n', whole.rfind('\n', whole.size() - 2) - 1) + 1;
  // Tries each length from no frame 2 at all up to the full text without its final line end.
  for (std::size_t cut = lastTwo; cut < whole.size(); ++cut) {
    const std::string text = whole.substr(0, cut);
    SCOPED_TRACE(text);
    std::string error;
    const auto replay = ParseReplay(text, error);
    ASSERT_TRUE(replay) << error;
    // A cut right after a closing brace lost only the line end, so the line reads whole and is
    // kept without a warning. Each of the two lines has a single closing brace, at its very end,
    // so looking at the last character is enough.
    const bool atLineEnd = text.ends_with("\n") || text.ends_with("}");
    EXPECT_EQ(replay->warning.empty(), atLineEnd) << replay->warning;
    if (!atLineEnd) {
      EXPECT_TRUE(replay->warning.starts_with("line ")) << replay->warning;
    }
    // Frame 2 counts once its brace is there: a text ending in "key":43 is still cut and leaves
    // one frame.
    EXPECT_EQ(replay->frames.size(), text.find("43}") == std::string::npos ? 1u : 2u);
  }
}

TEST(ReplayFileTest, AcceptsCarriageReturnsAndAMissingLastLineBreak) {
  // The last line has no line end but reads whole, so it counts as a frame and not as a cut line.
  const std::string text =
      "{\"splitshot\":\"replay\",\"version\":1}\r\n{\"frame\":1}\r\n{\"frame\":2}";
  std::string error;
  const auto replay = ParseReplay(text, error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->frames.size(), 2u);
}

TEST(ReplayFileTest, NamesTheFirstDifferingField) {
  RecordedState recorded;
  StateWords produced{};
  // Slot 3 begins two slots past the globals, and x comes right after active, hence the 1.
  const int slot3x = kGlobalFieldCount + 2 * kBallFieldCount + 1;
  recorded.present.set(2);
  recorded.values[2] = 5;
  produced[2] = 5;
  recorded.present.set(slot3x);
  // The first byte of a Real is its exponent, biased by 129, and the last holds the sign and the
  // top bits of the fraction: 0x86 gives 2^5, 0x48 gives 1 + 72/128, and 32 * 1.5625 = 50.
  recorded.values[slot3x] = RealWord({0x86, 0, 0, 0, 0, 0x48});  // 50
  produced[slot3x] = RealWord({0x82, 0, 0, 0, 0, 0});            // 2
  produced[0] = 99;                                              // not recorded: not compared
  // Field 2 agrees and field 0 does not count, so slot 3's x is the first difference.
  EXPECT_EQ(FirstDifference(recorded, produced), slot3x);
  EXPECT_EQ(FieldName(slot3x), "balls[3].x");
  // The text gives the six bytes in the order they were listed above, then the number they stand
  // for.
  EXPECT_EQ(FieldValueText(slot3x, recorded.values[slot3x]), "\"860000000048\" (50)");
  // The highest field number: slot 15 begins 14 slots past the globals, and flightTime is the
  // tenth field of a slot.
  EXPECT_EQ(FieldName(kGlobalFieldCount + 14 * kBallFieldCount + 9), "balls[15].flightTime");
  // Once these words agree too, no field is left to name and the result is -1.
  produced[slot3x] = recorded.values[slot3x];
  EXPECT_EQ(FirstDifference(recorded, produced), -1);
}

}  // namespace
}  // namespace host
