// razozuz-invoke.exe reads its arguments as UTF-8 (from the wide command line, not the ANSI
// code page) and prints its lines byte for byte ("\n", never "\r\n"), as on Linux.
#include <gtest/gtest.h>

#include "support/run.h"

namespace rz::test {
namespace {

TEST(WindowsInvoke, UnicodeArgumentsAndPlainLineEnds) {
  struct Case {
    std::string command;
    std::string line;
  } cases[] = {
      {"\xe6\xa3\x80\xe6\xb5\x8b", R"({"error":"Command )"
                                   "\xe6\xa3\x80\xe6\xb5\x8b"
                                   R"( not found"})"},
      {"with space", R"({"error":"Command with space not found"})"},
      {"quote\"d", R"({"error":"Command quote\"d not found"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto result = run(invoke_path(), {c.command});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.line + "\n");
  }
}

}  // namespace
}  // namespace rz::test
