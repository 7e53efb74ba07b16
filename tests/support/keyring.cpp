#include "support/keyring.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run.h"

namespace rz::test {

bool flag_set(const char* name) {
  const char* value = std::getenv(name);
  return value && std::string(value) == "1";
}

bool in_private_keyring() {
  if (flag_set("RAZOZUZ_PRIVATE_KEYRING")) return true;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  auto result = run(source_dir() / "scripts" / "with-keyring",
                    {std::filesystem::read_symlink("/proc/self/exe").string(),
                     std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                    {{"RAZOZUZ_PRIVATE_KEYRING", "1"}});
  EXPECT_EQ(result.status, 0) << result.out;
  // A run that skipped the test or matched none also ends with 0.
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
  return false;
}

}  // namespace rz::test
