#include "platform/linux/known_folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "support/fakes.h"
#include "support/temp_dir.h"

namespace rz::platform {
namespace {

namespace fs = std::filesystem;

class KnownFoldersTest : public testing::Test {
 protected:
  KnownFoldersTest() {
    home_ = temp_.path() / "home";
    fs::create_directories(home_);
    env_.vars["HOME"] = home_.string();
  }
  void write_user_dirs(const std::string& text, const fs::path& config = {}) {
    fs::path dir = config.empty() ? home_ / ".config" : config;
    fs::create_directories(dir);
    temp_.write(fs::relative(dir / "user-dirs.dirs", temp_.path()).string(), text);
  }

  test::TempDir temp_;
  fs::path home_;
  test::FakeEnvironment env_;
  LinuxKnownFolders folders_{env_};
};

TEST_F(KnownFoldersTest, ProfileAndLocalDataFollowTheEnvironment) {
  EXPECT_EQ(folders_.profile(), home_);
  EXPECT_EQ(folders_.local_app_data(), home_ / ".local" / "share");
  env_.vars["XDG_DATA_HOME"] = "/data/xdg";
  EXPECT_EQ(folders_.local_app_data(), fs::path("/data/xdg"));
  env_.vars["XDG_DATA_HOME"] = "relative/data";  // not absolute: ignored
  EXPECT_EQ(folders_.local_app_data(), home_ / ".local" / "share");
  env_.vars["XDG_DATA_HOME"] = "";
  EXPECT_EQ(folders_.local_app_data(), home_ / ".local" / "share");
}

TEST_F(KnownFoldersTest, ProfileFallsBackToThePasswordDatabase) {
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  for (const char* home : {"", "relative/home"}) {
    env_.vars["HOME"] = home;
    EXPECT_EQ(folders_.profile(), fs::path(entry->pw_dir)) << home;
  }
  env_.vars.erase("HOME");
  EXPECT_EQ(folders_.profile(), fs::path(entry->pw_dir));
  env_.vars["XDG_DATA_HOME"] = "/data/xdg";
  EXPECT_EQ(folders_.local_app_data(), fs::path("/data/xdg"));
}

TEST_F(KnownFoldersTest, UserDirsWithoutSettingsAreInTheProfile) {
  EXPECT_EQ(folders_.documents(), home_ / "Documents");
  EXPECT_EQ(folders_.downloads(), home_ / "Downloads");
}

TEST_F(KnownFoldersTest, UserDirsComeFromTheEnvironmentFirst) {
  write_user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/FromFile\"\n");
  env_.vars["XDG_DOCUMENTS_DIR"] = "/srv/docs";
  env_.vars["XDG_DOWNLOAD_DIR"] = "relative";  // ignored
  EXPECT_EQ(folders_.documents(), fs::path("/srv/docs"));
  EXPECT_EQ(folders_.downloads(), home_ / "Downloads");
  env_.vars["XDG_DOCUMENTS_DIR"] = home_.string() + "/";  // the home folder means unset
  EXPECT_EQ(folders_.documents(), home_ / "FromFile");
}

TEST_F(KnownFoldersTest, UserDirsFileIsReadAsXdgUserDirsDoes) {
  write_user_dirs(
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
      "  XDG_DOCUMENTS_DIR = \"$HOME/文档\"\n"
      "XDG_DOWNLOAD_DIR=\"/mnt/down loads\"\n");
  EXPECT_EQ(folders_.documents(), home_ / "文档");
  EXPECT_EQ(folders_.downloads(), fs::path("/mnt/down loads"));
}

TEST_F(KnownFoldersTest, UserDirsFileHonoursXdgConfigHome) {
  fs::path config = temp_.path() / "config";
  write_user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n", config);
  write_user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/Default\"\n");
  EXPECT_EQ(folders_.documents(), home_ / "Default");
  env_.vars["XDG_CONFIG_HOME"] = config.string();
  EXPECT_EQ(folders_.documents(), home_ / "Elsewhere");
}

TEST(ParseUserDirs, HonoursOnlyHomeRelativeAndAbsoluteValues) {
  const fs::path home = "/home/u";
  const std::pair<const char*, std::optional<fs::path>> cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", fs::path("/home/u/Docs")},
      {"XDG_DOCUMENTS_DIR=\"/abs/Docs/\"", fs::path("/abs/Docs")},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"", std::nullopt},  // the home folder: unset
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"/home/u\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"Docs\"", std::nullopt},  // relative: ignored
      {"XDG_DOCUMENTS_DIR=\"~/Docs\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOMEDocs\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=$HOME/Docs", std::nullopt},  // unquoted
      {"#XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", std::nullopt},
      {"XDG_DOCUMENTS_DIRX=\"$HOME/Docs\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Docs\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", fs::path("/home/u/My \"Docs\"")},
      {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"", fs::path("/home/u/B")},  // last wins
      {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"bad\"", fs::path("/home/u/A")},
      {"XDG_DOCUMENTS_DIR=\"$HOME/CRLF\"\r\n", fs::path("/home/u/CRLF")},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(parse_user_dirs(text, "XDG_DOCUMENTS_DIR", home), expected) << text;
}

}  // namespace
}  // namespace rz::platform
