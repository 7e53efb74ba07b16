// The per-user install owns razozuz:// links: the desktop's own opener (xdg-open, which reads
// the user's mimeapps.list and the desktop entries under XDG_DATA_HOME) starts the installed
// program with the link as its one argument, and the program hands it to the running one over
// the single-instance socket. The test itself stands in for the running window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "shell/single_instance.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::test {
namespace fs = std::filesystem;
namespace {

TEST(SchemeLink, XdgOpenHandsThePresetLinkToTheRunningProgram) {
  TempDir root;
  fs::path prefix = root.path() / "prefix";
  fs::path runtime = root.path() / "runtime";
  fs::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  auto env = home_env(root.path() / "home");
  env["XDG_CONFIG_HOME"] = (root.path() / "home" / "config").string();
  env["XDG_DATA_HOME"] = (prefix / "share").string();
  env["XDG_DATA_DIRS"] = (root.path() / "no-system-data").string();
  env["XDG_RUNTIME_DIR"] = runtime.string();
  for (const char* desktop :
       {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION", "BROWSER"}) {
    env[desktop] = "";
  }
  auto installed = run("/usr/bin/env", {"cmake", "--install", build_dir().string(), "--prefix", prefix.string()}, env);
  ASSERT_EQ(installed.status, 0);
  EXPECT_NE(read_file(root.path() / "home" / "config" / "mimeapps.list")
                .find("x-scheme-handler/razozuz=cc.razozuz.desktop.desktop"),
            std::string::npos);

  // The running window: the first instance in this runtime folder.
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<shell::Forwarded> received;
  fs::path dir = shell::single_instance_dir(runtime.string(), ::geteuid());
  ASSERT_TRUE(shell::prepare_private_dir(dir, ::geteuid()));
  shell::SingleInstance primary(dir);
  auto role = primary.start({{"razozuz"}, "/"}, [&](shell::Forwarded second) {
    std::lock_guard lock(mutex);
    received.push_back(std::move(second));
    arrived.notify_all();
  });
  ASSERT_TRUE(role);
  ASSERT_EQ(*role, shell::SingleInstance::Role::Primary);

  auto opened = run("/usr/bin/env", {"xdg-open", "razozuz://preset?mode=ent"}, env);
  EXPECT_EQ(opened.status, 0);
  std::unique_lock lock(mutex);
  ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(30), [&] { return !received.empty(); }));
  ASSERT_EQ(received[0].args.size(), 2u);
  EXPECT_EQ(received[0].args[1], "razozuz://preset?mode=ent");
  EXPECT_EQ(fs::path(received[0].args[0]).filename(), "razozuz");
}

}  // namespace
}  // namespace rz::test
