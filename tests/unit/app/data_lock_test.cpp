// The data locks: their hold within the process, how a holder's exception breaks them, and the
// lock file that reaches across processes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "app/data_lock.h"
#include "app/endpoints.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace rz::app {
namespace {

using namespace std::chrono_literals;

TEST(DataLock, AnExceptionWhileHeldBreaksItForGood) {
  DataLock lock(CONFIG_FILES);
  for (int i = 0; i < 2; ++i) {
    auto held = lock.take();
    ASSERT_TRUE(held);
  }  // an ordinary release leaves it whole
  {
    auto held = lock.take();
    ASSERT_TRUE(held);
    DataLock::Guard moved = std::move(*held);
  }  // nor does a guard that moved on
  EXPECT_FALSE(lock.broken());
  EXPECT_THROW(
      {
        auto held = lock.take();
        throw std::runtime_error("boom");
      },
      std::runtime_error);
  EXPECT_TRUE(lock.broken());
  EXPECT_EQ(lock.take().error(), RESTART_AND_RETRY_MESSAGE);
  // Released after the refusal: another thread is refused too instead of waiting forever.
  std::thread other([&] { EXPECT_EQ(lock.take().error(), RESTART_AND_RETRY_MESSAGE); });
  other.join();
}

TEST(DataLock, SerialisesItsHoldersWithinTheProcess) {
  DataLock lock(WORKSPACE_FILES);
  int inside = 0, most = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        auto held = lock.take();
        most = std::max(most, ++inside);
        --inside;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(most, 1);
}

// Another process's holder is a second holder of the same lock file; what the file lock
// answers decides the text: busy while held, the caller's message when it cannot be made.
TEST(DataLock, TheLockFileTurnsAwayOrWaitsForOtherProcesses) {
  test::TempDir dir;
  test::FakePorts ports;
  ports.folders.local_app_data_dir = dir.path();
  const auto file = dir.path() / APPLICATION_ID / "config.lock";
  DataLock lock(CONFIG_FILES);
  {
    auto other = ports.fs->lock_file(file, 0ms);
    ASSERT_TRUE(other);
    auto held = lock.take();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->across_processes(*ports.fs, ports.folders, "写入失败", 50ms), fail(BUSY_MESSAGE));
    EXPECT_EQ(lock.try_across_processes(*ports.fs, ports.folders).error(), BUSY_MESSAGE);
  }
  {
    auto held = lock.take();
    ASSERT_TRUE(held);
    ASSERT_TRUE(held->across_processes(*ports.fs, ports.folders, "写入失败"));
    EXPECT_EQ(ports.fs->lock_file(file, 0ms).error().kind, platform::FsErrorKind::Busy);
    auto job = lock.try_across_processes(*ports.fs, ports.folders);
    EXPECT_EQ(job.error(), BUSY_MESSAGE);
  }
  {
    auto job = lock.try_across_processes(*ports.fs, ports.folders);
    ASSERT_TRUE(job);
    EXPECT_EQ(ports.fs->lock_file(file, 0ms).error().kind, platform::FsErrorKind::Busy);
    EXPECT_TRUE(lock.take());  // a long job leaves this process's hold to the job permit
  }
  EXPECT_TRUE(ports.fs->lock_file(file, 0ms));  // every guard let go of the file

  ports.folders.local_app_data_dir.reset();  // no data folder: no lock file can be made
  auto held = lock.take();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->across_processes(*ports.fs, ports.folders, "写入失败"), fail("写入失败"));
  EXPECT_TRUE(lock.try_across_processes(*ports.fs, ports.folders));  // the job goes on without it
}

}  // namespace
}  // namespace rz::app
