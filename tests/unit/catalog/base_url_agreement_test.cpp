// The page normalises base URLs the same way the program does: both read one table of cases.
#include <gtest/gtest.h>

#include "catalog/base_url.h"
#include "core/json.h"
#include "support/temp_dir.h"

namespace rz::catalog {
namespace {

TEST(BaseUrlAgreement, TheProgramAgreesWithThePageTable) {
  std::string text = test::read_file(std::string(RAZOZUZ_SOURCE_DIR) + "/frontend/test/fixtures/base-urls.json");
  ASSERT_FALSE(text.empty()) << "frontend/test/fixtures/base-urls.json is missing";
  Json table = Json::parse(text);
  ASSERT_FALSE(table["cases"].empty());
  for (const auto& c : table["cases"]) {
    auto input = c["input"].get<std::string>();
    auto parsed = parse_base_url(input);
    if (c["expected"].is_null()) {
      EXPECT_FALSE(parsed) << input << " gave " << (parsed ? *parsed : "");
    } else {
      ASSERT_TRUE(parsed) << input << ": " << parsed.error();
      EXPECT_EQ(*parsed, c["expected"].get<std::string>()) << input;
    }
  }
}

}  // namespace
}  // namespace rz::catalog
