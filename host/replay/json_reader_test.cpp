/*
 * Runs short JSON texts through Reader in its three uses: passing over a whole value, walking an
 * object whose layout is known, and reading integers within bounds. Whole texts need skipValue and
 * then finish, because the first stops where one value ends and the second looks at what is left.
 * The walk shows the order of calls: begin an object or array, ask for the next key or element
 * before each value, go on until the answer is false, and finish last.
 */
#include "host/replay/json_reader.h"

#include <gtest/gtest.h>

namespace host::json {
namespace {

TEST(JsonReaderTest, PassesOverEveryKindOfValue) {
  const char* valid[] = {
      R"({})",
      R"([])",
      R"( { "a" : [ 1 , -2 , 0.5 , 1e10 , -0.0E-3 , true , false , null ] } )",
      R"({"nested":{"deeper":[[],[{}],{"x":[1]}]}})",
      R"("text with \"quotes\", \\ \/ \b\f\n\r\t \u00e9 \ud83d\ude00")",
      R"(0)",
      R"(-12)",
  };
  for (const char* text : valid) {
    SCOPED_TRACE(text);
    Reader r(text);
    EXPECT_TRUE(r.skipValue()) << r.error();
    EXPECT_TRUE(r.finish()) << r.error();
  }
}

TEST(JsonReaderTest, RefusesBadTextSayingWhere) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Columns count from 1: in {"a":1,} the closing brace is the eighth byte. A case without a
  // column leaves the position unchecked, since the message need only occur somewhere in the
  // error.
  const Case cases[] = {
      {R"({"a":1,})", "expected a member name in quotes at column 8"},
      {R"({"a" 1})", "expected ':' at column 6"},
      {R"({"a":1 "b":2})", "expected ',' at column 8"},
      {R"([1 2])", "expected ',' at column 4"},
      {R"([1,])", "bad value at column 4"},
      {R"("open)", "unterminated string"},
      {"\"tab\there\"", "control character in a string"},
      {R"("\x")", "bad escape in a string"},
      {R"("\u12G4")", R"(bad \u escape)"},
      {R"("\ud800")", "unpaired surrogate"},
      {R"(01)", "unexpected text after the value at column 2"},
      {R"(-)", "bad number"},
      {R"(1.)", "bad number"},
      {R"(1e)", "bad number"},
      {R"(tru)", "expected true or false"},
      {R"(nul)", "bad value"},
      {R"({"a":1} x)", "unexpected text after the value at column 9"},
      {R"({"a":1)", "expected ',' at column 7"},
      {"", "expected a value at column 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reader r(c.text);
    // Either call may be the one that refuses: in 01 the value ends after the 0, and the 1 is left
    // over at column 2.
    EXPECT_FALSE(r.skipValue() && r.finish());
    EXPECT_NE(r.error().find(c.message), std::string::npos) << r.error();
  }
}

TEST(JsonReaderTest, WalksAnObjectAndReadsItsValues) {
  Reader r(R"({"name":"caf\u00e9","n":-32768,"big":4294967295,"flag":true,"list":[3,4]})");
  ASSERT_TRUE(r.beginObject());
  std::string_view key, name;
  std::int64_t n = 0, big = 0, a = 0, b = 0;
  bool flag = false;
  ASSERT_TRUE(r.nextKey(key));
  EXPECT_EQ(key, "name");
  ASSERT_TRUE(r.readString(name));
  EXPECT_EQ(name, "caf\xC3\xA9");
  ASSERT_TRUE(r.nextKey(key));
  EXPECT_EQ(key, "n");
  // The value equals the lower bound, so this also checks that the bounds are inclusive.
  ASSERT_TRUE(r.readInteger(n, -32768, 32767));
  EXPECT_EQ(n, -32768);
  ASSERT_TRUE(r.nextKey(key));
  ASSERT_TRUE(r.readInteger(big, 0, 0xFFFFFFFF));
  EXPECT_EQ(big, 4294967295);
  ASSERT_TRUE(r.nextKey(key));
  ASSERT_TRUE(r.readBool(flag));
  EXPECT_TRUE(flag);
  ASSERT_TRUE(r.nextKey(key));
  EXPECT_EQ(key, "list");
  ASSERT_TRUE(r.beginArray());
  ASSERT_TRUE(r.nextElement());
  ASSERT_TRUE(r.readInteger(a, 0, 9));
  ASSERT_TRUE(r.nextElement());
  ASSERT_TRUE(r.readInteger(b, 0, 9));
  EXPECT_FALSE(r.nextElement());
  EXPECT_EQ(a * 10 + b, 34);
  // False means the closing brace or a mistake; finish below tells them apart, as it fails after a
  // mistake.
  EXPECT_FALSE(r.nextKey(key));
  EXPECT_TRUE(r.finish()) << r.error();
}

TEST(JsonReaderTest, IntegersMustBeWholeAndInRange) {
  struct Case {
    const char* text;
    bool ok;
  };
  // 1e2 would be 100 and in range, but is refused for its exponent; the twenty nines do not fit 64
  // bits and must not wrap into range.
  const Case cases[] = {
      {"255", true},  {"256", false}, {"-1", false},    {"0", true},
      {"2.0", false}, {"1e2", false}, {"\"7\"", false}, {"99999999999999999999", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reader r(c.text);
    std::int64_t v = 0;
    EXPECT_EQ(r.readInteger(v, 0, 255), c.ok) << r.error();
  }
}

}  // namespace
}  // namespace host::json
