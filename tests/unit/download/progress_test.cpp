// The progress line and the reporter's rules that do not depend on the clock.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "download/messages.h"
#include "download/progress.h"
#include "support/temp_dir.h"

namespace rz::download {
namespace {

TEST(ProgressLine, TextAndPercent) {
  struct Case {
    std::uint64_t done;
    bool known;
    std::uint64_t total;
    double elapsed;
    std::string stage;
    std::optional<double> percent;
  };
  const std::vector<Case> cases = {
      {1048576, true, 4194304, 2.0, "正在下载 · 1.0 / 4.0 MB · 0.5 MB/s", 25.0},
      {1048576, false, 0, 2.0, "正在下载 · 1.0 MB · 0.5 MB/s", std::nullopt},
      {4194304, true, 4194304, 1.0, "正在下载 · 4.0 / 4.0 MB · 4.0 MB/s", 99.0},  // never 100 while downloading
      {1048576, true, 0, 1.0, "正在下载 · 1.0 / 0.0 MB · 1.0 MB/s", std::nullopt},
      {1048576, true, 4194304, 0.0, "正在下载 · 1.0 / 4.0 MB · 1000.0 MB/s", 25.0},  // under a millisecond
      {0, false, 123, 5.0, STAGE_SINGLE_CONNECTION, std::nullopt},
      {0, true, 100, 1.0, "正在下载 · 0.0 / 0.0 MB · 0.0 MB/s", 0.0},
  };
  for (const auto& c : cases) {
    ProgressLine line = progress_line(c.done, c.known, c.total, c.elapsed);
    EXPECT_EQ(line.stage, c.stage);
    EXPECT_EQ(line.percent, c.percent) << c.stage;
  }
}

// The window toolkit takes the locale from the user's environment; a decimal comma there must
// not reach the line. Without such a locale installed, a minimal one is compiled for the test.
TEST(ProgressLine, DecimalPointWhateverTheLocale) {
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  const char* old_path = std::getenv("LOCPATH");
  const std::optional<std::string> locpath = old_path ? std::optional<std::string>(old_path) : std::nullopt;
  test::TempDir dir;
  bool found = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    if (std::setlocale(LC_NUMERIC, name)) {
      found = true;
      break;
    }
  if (!found) {
    dir.write("comma.src", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
    const std::string command = "localedef -c -i '" + (dir.path() / "comma.src").string() + "' -f UTF-8 '" +
                                (dir.path() / "comma.UTF-8").string() + "' >/dev/null 2>&1";
    (void)std::system(command.c_str());  // warns about the categories left out, and exits 1
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    found = std::setlocale(LC_NUMERIC, "comma.UTF-8") != nullptr;
  }
  ProgressLine line = progress_line(1572864, true, 4194304, 3.0);
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 1.5);
  std::setlocale(LC_NUMERIC, before.c_str());
  if (locpath) ::setenv("LOCPATH", locpath->c_str(), 1);
  else ::unsetenv("LOCPATH");
  if (!found) GTEST_SKIP() << "no locale with a decimal comma could be had";
  ASSERT_STREQ(printed, "1,5");  // the locale is really in force
  EXPECT_EQ(line.stage, "正在下载 · 1.5 / 4.0 MB · 0.5 MB/s");
}

TEST(ProgressReporter, ReachingAKnownTotalIsReportedAtOnce) {
  std::vector<std::uint64_t> calls;
  ProgressReporter reporter([&](std::uint64_t done, bool known, std::uint64_t total) {
    EXPECT_TRUE(known);
    EXPECT_EQ(total, 30u);
    calls.push_back(done);
  });
  reporter.report(30, true, 30);
  EXPECT_EQ(calls, std::vector<std::uint64_t>{30});
  EXPECT_EQ(reporter.downloaded(), 30u);
}

TEST(ProgressReporter, AThrowingSinkIsNeverCalledAgain) {
  int calls = 0;
  ProgressReporter reporter([&](std::uint64_t, bool, std::uint64_t) {
    ++calls;
    throw std::runtime_error("page gone");
  });
  reporter.report(10, true, 10);
  reporter.report(0, true, 10);  // the total is reached again
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(reporter.downloaded(), 10u);  // counting goes on
}

}  // namespace
}  // namespace rz::download
