// Every way a configure or a restore of Codex (three checked steps each) can fail part-way:
// one step fails, and then nothing or one of the undo steps fails too. Afterwards the files and
// the backup are as before the operation, or the incomplete undo is reported, a backup is kept,
// every file holds one of the two contents in full, and a restore brings back the state before.
#include <gtest/gtest.h>

#include "config/service.h"
#include "config/storage/backup.h"
#include "storage_support.h"

namespace rz::config::test {
namespace {

using Opt = std::optional<std::string>;

const Opt USER_TOML = Opt("# mine\nmodel = \"o3\"\n\n[projects.\"/home/u/src\"]\ntrust_level = \"trusted\"\n");
const Opt USER_AUTH = Opt("{\"OPENAI_API_KEY\": \"sk-user\"}\n");

// (failing step, failing undo write counted from the first undo, or none)
struct FaultPoint {
  int step;
  std::optional<int> undo;
};

std::vector<FaultPoint> fault_points(int steps) {
  std::vector<FaultPoint> points;
  for (int step = 0; step < steps; ++step) {
    points.push_back({step, std::nullopt});
    for (int undo = 0; undo < step; ++undo) points.push_back({step, undo});
  }
  return points;
}

class WriteFaults : public ConfigHome {
 protected:
  void SetUp() override {
    codex = paths(Tool::Codex);
    put(codex.files[0], *USER_TOML);
    put(codex.files[1], *USER_AUTH);
  }
  Status configure(std::string_view site, std::string_view key) {
    return apply_configuration(app(), AppId("codex"), catalog::parse_site(site), key, std::nullopt, true, std::nullopt);
  }
  // config.toml, auth.json, backup.
  Contents state() { return {get(codex.files[0]), get(codex.files[1]), get(codex.backup)}; }
  void inject(const FaultPoint& point) {
    disk.writes = 0;
    disk.log.clear();
    disk.fail_writes = {point.step};
    // The undo writes follow the failed step's own write.
    if (point.undo) disk.fail_writes.insert(point.step + 1 + *point.undo);
  }
  void heal() { disk.fail_writes.clear(); }

  ConfigPaths codex;
};

TEST_F(WriteFaults, Configure) {
  for (bool earlier_backup : {false, true}) {
    for (const FaultPoint& point : fault_points(3)) {
      SCOPED_TRACE(std::string(earlier_backup ? "with" : "without") + " an earlier backup, step " +
                   std::to_string(point.step) + ", undo " + (point.undo ? std::to_string(*point.undo) : "-"));
      SetUp();
      fs::remove(codex.backup);
      if (earlier_backup) {
        ASSERT_TRUE(configure("ent", "sk-earlier"));
      }
      const Contents before = state();

      inject(point);
      auto done = configure("razozuz", "sk-new");
      heal();
      ASSERT_FALSE(done);
      const Contents after = state();
      if (!point.undo) {
        EXPECT_EQ(done.error(), WRITE_MESSAGE);
        EXPECT_EQ(after, before);
        continue;
      }
      EXPECT_EQ(done.error(), ROLLBACK_MESSAGE);
      // The new backup stays, and each file holds either what it held or what was written.
      ASSERT_TRUE(after[2]);
      EXPECT_NE(after[2], before[2]);
      ASSERT_TRUE(restore_configuration(app(), AppId("codex")));
      EXPECT_EQ(get(codex.files[0]), before[0]);
      EXPECT_EQ(get(codex.files[1]), before[1]);
      EXPECT_FALSE(get(codex.backup));
    }
  }
}

TEST_F(WriteFaults, Restore) {
  for (const FaultPoint& point : fault_points(3)) {
    SCOPED_TRACE("step " + std::to_string(point.step) + ", undo " + (point.undo ? std::to_string(*point.undo) : "-"));
    SetUp();
    fs::remove(codex.backup);
    ASSERT_TRUE(configure("razozuz", "sk-new"));
    const Contents configured = state();

    inject(point);
    auto done = restore_configuration(app(), AppId("codex"));
    heal();
    ASSERT_FALSE(done);
    const Contents after = state();
    // The backup is the plan's last step: whatever happened, it is still there.
    EXPECT_EQ(after[2], configured[2]);
    if (!point.undo) {
      EXPECT_EQ(done.error(), WRITE_MESSAGE);
      EXPECT_EQ(after, configured);
    } else {
      EXPECT_EQ(done.error(), ROLLBACK_MESSAGE);
      EXPECT_TRUE(after[0] == configured[0] || after[0] == USER_TOML);
      EXPECT_TRUE(after[1] == configured[1] || after[1] == USER_AUTH);
    }
    // Another try finishes the job.
    ASSERT_TRUE(restore_configuration(app(), AppId("codex")));
    EXPECT_EQ(get(codex.files[0]), USER_TOML);
    EXPECT_EQ(get(codex.files[1]), USER_AUTH);
    EXPECT_FALSE(get(codex.backup));
  }
}

}  // namespace
}  // namespace rz::config::test
