// The progress line and the reporter's rules that do not depend on the clock.
#include <gtest/gtest.h>

#include <stdexcept>

#include "download/messages.h"
#include "download/progress.h"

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
