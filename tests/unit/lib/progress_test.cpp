#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/progress.h"
#include "support/app_fixture.h"

namespace rz::app {
namespace {

TEST(Progress, PayloadKeysInOrderWithNonFiniteAsNull) {
  struct Case {
    std::optional<double> percent;
    std::optional<std::string_view> phase;
    std::string stage;
    std::string json;
  };
  const std::vector<Case> cases = {
      {42.5, "download", "正在下载", R"({"id":"claude","percent":42.5,"phase":"download","stage":"正在下载"})"},
      {std::nullopt, std::nullopt, "", R"({"id":"claude","percent":null,"phase":null,"stage":""})"},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt, "x",
       R"({"id":"claude","percent":null,"phase":null,"stage":"x"})"},
      {std::numeric_limits<double>::infinity(), std::nullopt, "x",
       R"({"id":"claude","percent":null,"phase":null,"stage":"x"})"},
      {-std::numeric_limits<double>::infinity(), std::nullopt, "x",
       R"({"id":"claude","percent":null,"phase":null,"stage":"x"})"},
      {100.0, std::nullopt, "x", R"({"id":"claude","percent":100.0,"phase":null,"stage":"x"})"},
      {100.0, "opening", "正在打开安装程序",
       R"({"id":"claude","percent":100.0,"phase":"opening","stage":"正在打开安装程序"})"},
      {0.0, "", "", R"({"id":"claude","percent":0.0,"phase":"","stage":""})"},
      {-1.0, std::nullopt, "x", R"({"id":"claude","percent":-1.0,"phase":null,"stage":"x"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(download_progress_payload("claude", c.stage, c.percent, c.phase).dump(), c.json);
  }
}

TEST(Progress, EmitsOneEventToTheApplication) {
  test::AppFixture app;
  emit_download_progress(app.handle(), "codex", "准备中", 5.0);
  auto events = app.ui.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "download-progress");
  EXPECT_EQ(events[0].window, "");
  EXPECT_EQ(events[0].payload["id"], "codex");
}

TEST(Progress, ARefusedEventIsDroppedSilently) {
  test::AppFixture app;
  app.ui.refuse_events = true;
  EXPECT_NO_THROW(emit_download_progress(app.handle(), "codex", "准备中", 5.0, "inspecting"));
  app.ui.refuse_events = false;
  emit_download_progress(app.handle(), "self", "", std::numeric_limits<double>::quiet_NaN());
  auto events = app.ui.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload.dump(), R"({"id":"self","percent":null,"phase":null,"stage":""})");
}

}  // namespace
}  // namespace rz::app
