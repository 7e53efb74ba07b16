// The header rules of the download engine: Content-Range, the segmented probe, validators.
#include <gtest/gtest.h>

#include "download/engine.h"

namespace rz::download {
namespace {

TEST(ParseContentRange, Forms) {
  struct Case {
    std::optional<std::string> value;
    std::optional<ContentRange> range;
  };
  // The unit must be "bytes" in lower case with exactly one space after it, and all three numbers
  // must be there; a plus sign before a number is accepted. 18446744073709551616 is 2^64, one more
  // than a 64-bit total can hold.
  const std::vector<Case> cases = {
      {"bytes 0-8388607/16777217", ContentRange{0, 8388607, 16777217}},
      {"bytes +5-+9/+10", ContentRange{5, 9, 10}},
      {"bytes 9-9/10", ContentRange{9, 9, 10}},
      {"bytes 9-9/9", std::nullopt},   // end must lie before the total
      {"bytes 5-4/10", std::nullopt},  // start after end
      {"bytes 0-9/*", std::nullopt},
      {"bytes */10", std::nullopt},
      {"Bytes 0-9/10", std::nullopt},
      {"bytes  0-9/10", std::nullopt},
      {"bytes 0 -9/10", std::nullopt},
      {"bytes 0-/10", std::nullopt},
      {"bytes 0-9/", std::nullopt},
      {"bytes 0-9", std::nullopt},
      {"bytes 0-9/18446744073709551616", std::nullopt},
      {"bytes 0-9/10\x01", std::nullopt},
      {"bytes -1-9/10", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<http::Header> headers;
    // No value means no header at all, which is a different input from an empty one.
    if (c.value) headers.push_back({"Content-Range", *c.value});
    EXPECT_EQ(parse_content_range(headers), c.range) << c.value.value_or("(none)");
  }
}

// Builds the 206 answer to a request for the first piece. With a total of 16777217 the range ends
// at min(16777216, 8388607), giving "bytes 0-8388607/16777217". `total` must be at least 1, since
// 0 - 1 would wrap. Content-Range has to stay the first header, because tests overwrite
// headers[0].
http::Head partial(std::uint64_t total, std::vector<http::Header> extra,
                   std::optional<std::uint64_t> length = PIECE_SIZE) {
  http::Head head;
  head.status = 206;
  head.headers = {{"content-range",
                   "bytes 0-" + std::to_string(std::min(total - 1, PIECE_SIZE - 1)) + "/" + std::to_string(total)}};
  for (auto& h : extra) head.headers.push_back(std::move(h));
  head.content_length = length;
  return head;
}

TEST(ProbeSegmented, WhenPiecesAreUsed) {
  const std::uint64_t limit = 2147483648ull;
  const std::vector<http::Header> strong = {{"ETag", "\"abc\""}};

  auto probe = probe_segmented(partial(16777217, strong), limit);
  ASSERT_TRUE(probe);
  // The name is kept in lower case whatever the server's spelling, while the value keeps its
  // quotes.
  EXPECT_EQ(probe->validator.name, "etag");
  EXPECT_EQ(probe->validator.value, "\"abc\"");
  EXPECT_EQ(probe->total, 16777217u);
  EXPECT_EQ(probe->first_end, 8388607u);

  // 16777216 is exactly two pieces of 8388608 bytes and the smallest total that is split. The
  // limit, 2 GiB here, is itself still allowed.
  EXPECT_TRUE(probe_segmented(partial(16777216, strong), limit));
  EXPECT_TRUE(probe_segmented(partial(16777216, strong, std::nullopt), limit));  // no Content-Length
  EXPECT_FALSE(probe_segmented(partial(16777216, strong, 100), limit));          // wrong Content-Length
  EXPECT_FALSE(probe_segmented(partial(16777215, strong), limit));               // under 16 MiB
  EXPECT_TRUE(probe_segmented(partial(limit, strong), limit));
  EXPECT_FALSE(probe_segmented(partial(limit + 1, strong), limit));
  EXPECT_FALSE(probe_segmented(partial(16777217, {}), limit));  // no validator

  // A weak tag is passed over for Last-Modified, and without one there is none.
  auto modified = probe_segmented(
      partial(16777217, {{"ETag", "W/\"abc\""}, {"Last-Modified", "Wed, 01 Jan 2025 00:00:00 GMT"}}), limit);
  ASSERT_TRUE(modified);
  EXPECT_EQ(modified->validator.name, "last-modified");
  EXPECT_FALSE(probe_segmented(partial(16777217, {{"ETag", "W/\"abc\""}}), limit));

  // Each of these answers differs from the accepted one in one respect: a status of 200, a range
  // that starts at byte 1, and a first piece that is too short.
  auto whole = partial(16777217, strong);
  whole.status = 200;
  EXPECT_FALSE(probe_segmented(whole, limit));
  auto later = partial(16777217, strong);
  later.headers[0].value = "bytes 1-8388608/16777217";
  EXPECT_FALSE(probe_segmented(later, limit));
  auto shorter = partial(16777217, strong, 1000);
  // Range and Content-Length agree on 1000 bytes, so it is the range, not a mismatch, that gets
  // this refused.
  shorter.headers[0].value = "bytes 0-999/16777217";
  EXPECT_FALSE(probe_segmented(shorter, limit));
}

TEST(ValidatorMatches, ByteForByte) {
  const RangeValidator tag{"etag", "\"abc\""};
  EXPECT_TRUE(validator_matches({{"ETag", "\"abc\""}}, tag));
  EXPECT_FALSE(validator_matches({{"ETag", "\"abd\""}}, tag));
  // Header names match in any letter case, but a value is not trimmed: one trailing space makes it
  // another validator. The same value under another header name does not count either.
  EXPECT_FALSE(validator_matches({{"ETag", "\"abc\" "}}, tag));
  EXPECT_FALSE(validator_matches({{"Last-Modified", "\"abc\""}}, tag));
  EXPECT_FALSE(validator_matches({}, tag));
}

}  // namespace
}  // namespace rz::download
