#include "core/base64.h"

#include <gtest/gtest.h>

namespace rz {
namespace {

TEST(Base64, EncodesRfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(plain), encoded);
    EXPECT_EQ(base64_decode(encoded), std::optional<std::string>(plain)) << encoded;
  }
}

TEST(Base64, RoundTripsEveryByteValueAndLength) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (std::size_t n = 0; n <= all.size(); n += 1) {
    std::string part = all.substr(all.size() - n);
    EXPECT_EQ(base64_decode(base64_encode(part)), part);
  }
  EXPECT_EQ(base64_encode("\xfb\xff"), "+/8=");
}

TEST(Base64, RefusesNonCanonicalText) {
  const char* refused[] = {
      "Zg",        // fill missing
      "Zg=",       // fill short
      "Zg===",     // fill too long
      "Zh==",      // stray bits in the last symbol
      "Zm9=",      // stray bits before one '='
      "Zm8=Zm8=",  // fill inside
      "=Zm8",      // fill first
      "Zm 9v",     // space inside
      " Zm9v",     // leading space
      "Zm9v\n",    // trailing newline
      "Zm9v\r\n",
      "-_8=",  // URL-safe alphabet
      "Zm9v!A==",
      "Z===",  // a lone symbol
      "====",
  };
  for (const char* text : refused) EXPECT_FALSE(base64_decode(text)) << text;
  EXPECT_FALSE(base64_decode(std::string_view("Zm\0v", 4)));
  EXPECT_FALSE(base64_decode("Zm9v\xc3\xa9==="));
}

}  // namespace
}  // namespace rz
