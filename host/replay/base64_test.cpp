/*
 * Checks AppendBase64 and DecodeBase64 against each other and against fixed pairs, with padding of
 * none, one and two signs. Text goes through Encoded, which hands its bytes to the encoder, and
 * the decoder's optional result is tested before it is read.
 */
#include "host/replay/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

std::string Encoded(const std::string& text) {
  std::string out;
  AppendBase64(out, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return out;
}

TEST(Base64, TheStandardsExamplesBothWays) {
  const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, coded] : cases) {
    EXPECT_EQ(Encoded(plain), coded);
    const auto back = DecodeBase64(coded);
    ASSERT_TRUE(back) << coded;
    EXPECT_EQ(std::string(back->begin(), back->end()), plain);
  }
}

TEST(Base64, EveryByteValueGoesThere) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  std::string coded;
  AppendBase64(coded, all);
  EXPECT_EQ(DecodeBase64(coded), all);
}

TEST(Base64, RefusesWhatIsNotOneEncoding) {
  // Padding missing or too long, padding inside or in front, and white space are all refused.
  // "Zh==" has the right shape, but h is 33 (100001), whose low four bits belong to no byte and
  // must be zero.
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zh==", "Zm9=Zm9v", "Zm 9", "Zm9v\n", "=Zg="}) {
    EXPECT_FALSE(DecodeBase64(bad)) << bad;
  }
}

}  // namespace
}  // namespace host
