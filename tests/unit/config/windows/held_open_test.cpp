// Windows will not rename over a file that another program holds open, whatever that program
// shares: a configure or a restore refuses such a settings file, and a read-only one, before it
// writes anything (no backup is left to offer a restore of), with the write message.
#include <gtest/gtest.h>

#include <windows.h>

#include "../storage_support.h"
#include "config/service.h"
#include "config/storage/files.h"

namespace rz::config::test {
namespace {

using Opt = std::optional<std::string>;

struct Holder {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Holder() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

class HeldOpen : public ConfigHome {
 protected:
  Status configure() {
    return apply_configuration(app(), AppId("claude"), Site::Razozuz, "sk-1", std::nullopt, true, std::nullopt);
  }
  void expect_nothing_written() {
    EXPECT_EQ(get(claude_settings()), Opt("{\"a\": 0}\n"));
    EXPECT_FALSE(get(backup_of(Tool::Claude)));
    EXPECT_FALSE(config_status(app(), AppId("claude"), std::nullopt)->can_restore);
    for (const auto& entry : fs::directory_iterator(claude_settings().parent_path()))
      EXPECT_EQ(entry.path(), claude_settings()) << "left behind";
    EXPECT_EQ(disk.writes, 0);
  }
};

TEST_F(HeldOpen, AFileAnotherProgramHoldsOpenIsRefusedBeforeAnyWrite) {
  struct Case {
    const char* sharing;
    DWORD access, share;
  };
  const Case cases[] = {
      {"read", GENERIC_READ, FILE_SHARE_READ},
      {"read-write", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"read-write-delete", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sharing);
    put(claude_settings(), "{\"a\": 0}\n");
    disk.writes = 0;
    Holder other;
    other.h = CreateFileW(claude_settings().c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other.h, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_TRUE(disk.real.held_open(claude_settings()).value());
    EXPECT_EQ(configure().error(), WRITE_MESSAGE);
    expect_nothing_written();
  }
  // Let go, the same configure goes through.
  EXPECT_FALSE(disk.real.held_open(claude_settings()).value());
  EXPECT_FALSE(disk.real.held_open(home.path() / "missing.json").value());
  ASSERT_TRUE(configure());
  EXPECT_NE(get(claude_settings())->find("sk-1"), std::string::npos);
  EXPECT_TRUE(get(backup_of(Tool::Claude)));
}

TEST_F(HeldOpen, AReadOnlySettingsFileIsRefusedBeforeAnyWrite) {
  put(claude_settings(), "{\"a\": 0}\n");
  ASSERT_TRUE(SetFileAttributesW(claude_settings().c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(configure().error(), WRITE_MESSAGE);
  expect_nothing_written();
  SetFileAttributesW(claude_settings().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A restore whose settings file is held open is refused before the first step: the backup stays
// and can be restored once the other program lets go.
TEST_F(HeldOpen, ARestoreOfAFileHeldOpenKeepsTheBackup) {
  put(claude_settings(), "{\"a\": 0}\n");
  ASSERT_TRUE(configure());
  const Opt configured = get(claude_settings());
  const Opt backup = get(backup_of(Tool::Claude));
  {
    Holder other;
    other.h = CreateFileW(claude_settings().c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other.h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(restore_configuration(app(), AppId("claude")).error(), WRITE_MESSAGE);
    EXPECT_EQ(get(claude_settings()), configured);
    EXPECT_EQ(get(backup_of(Tool::Claude)), backup);
  }
  ASSERT_TRUE(restore_configuration(app(), AppId("claude")));
  EXPECT_EQ(get(claude_settings()), Opt("{\"a\": 0}\n"));
  EXPECT_FALSE(get(backup_of(Tool::Claude)));
}

}  // namespace
}  // namespace rz::config::test
