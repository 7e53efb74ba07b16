#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "shell/single_instance.h"
#include "support/temp_dir.h"

namespace rz::shell {
namespace {

namespace fs = std::filesystem;

TEST(SingleInstanceDir, RuntimeFolderOrTmpByUserId) {
  EXPECT_EQ(single_instance_dir(std::string("/run/user/1000"), 1000), fs::path("/run/user/1000/cc.razozuz.desktop"));
  EXPECT_EQ(single_instance_dir(std::nullopt, 1000), fs::path("/tmp/cc.razozuz.desktop-1000"));
  EXPECT_EQ(single_instance_dir(std::string(""), 42), fs::path("/tmp/cc.razozuz.desktop-42"));
  // A relative value is not a runtime folder.
  EXPECT_EQ(single_instance_dir(std::string("run/user"), 42), fs::path("/tmp/cc.razozuz.desktop-42"));
}

TEST(SingleInstanceDir, OnlyAPrivateFolderOfTheUsersOwnIsAccepted) {
  test::TempDir temp;
  uid_t me = ::geteuid();

  // Made when missing, with exactly 0700 whatever the umask says.
  fs::path fresh = temp.path() / "fresh";
  mode_t old = ::umask(0);
  auto made = prepare_private_dir(fresh, me);
  ::umask(old);
  ASSERT_TRUE(made) << made.error();
  struct stat st {};
  ASSERT_EQ(::lstat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(prepare_private_dir(fresh, me));  // and accepted again as it is

  fs::path open = temp.path() / "open";
  fs::create_directory(open);
  ::chmod(open.c_str(), 0755);
  EXPECT_FALSE(prepare_private_dir(open, me));
  fs::permissions(open, fs::perms::owner_all);
  EXPECT_TRUE(prepare_private_dir(open, me));

  fs::path link = temp.path() / "link";
  fs::create_directory_symlink(fresh, link);
  EXPECT_FALSE(prepare_private_dir(link, me));

  fs::path file = temp.write("file", "x");
  ::chmod(file.c_str(), 0700);
  EXPECT_FALSE(prepare_private_dir(file, me));

  EXPECT_FALSE(prepare_private_dir(fresh, me + 1));  // someone else's folder
  EXPECT_FALSE(prepare_private_dir(temp.path() / "missing" / "deeper", me));
}

TEST(SingleInstanceMessage, ArgumentsTravelAsBytes) {
  Forwarded message{
      {"/usr/bin/razozuz", "razozuz://preset?a=1", std::string("bad\xff\xfeutf8"), "", std::string(3, '\0')},
      "/home/u/文件"};
  std::string bytes = encode_forwarded(message);
  auto back = decode_forwarded(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, message);
  EXPECT_TRUE(decode_forwarded(encode_forwarded({})));

  EXPECT_FALSE(decode_forwarded(""));
  EXPECT_FALSE(decode_forwarded("XXXX" + bytes.substr(4)));
  EXPECT_FALSE(decode_forwarded(bytes.substr(0, bytes.size() - 1)));  // cut short
  EXPECT_FALSE(decode_forwarded(bytes + "x"));                        // trailing bytes
  std::string huge_count = "RZSI";
  huge_count += std::string("\xff\xff\xff\x7f", 4);
  EXPECT_FALSE(decode_forwarded(huge_count));
}

TEST(SingleInstance, TheSecondStartHandsItsCommandLineToTheFirst) {
  test::TempDir temp;
  fs::path dir = temp.path() / "instance";
  ASSERT_TRUE(prepare_private_dir(dir, ::geteuid()));

  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Forwarded> received;
  SingleInstance first(dir);
  auto role = first.start({{"razozuz"}, "/"}, [&](Forwarded message) {
    std::lock_guard lock(mutex);
    received.push_back(std::move(message));
    arrived.notify_all();
  });
  ASSERT_TRUE(role) << role.error();
  EXPECT_EQ(*role, SingleInstance::Role::Primary);

  Forwarded second_args{{"razozuz", "razozuz://preset?mode=ent"}, "/work"};
  {
    SingleInstance second(dir);
    auto second_role = second.start(second_args, [](Forwarded) { FAIL() << "a second start never listens"; });
    ASSERT_TRUE(second_role) << second_role.error();
    EXPECT_EQ(*second_role, SingleInstance::Role::Secondary);
  }
  // The first hands the message on right after its acknowledgement.
  std::unique_lock lock(mutex);
  arrived.wait(lock, [&] { return !received.empty(); });
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], second_args);
}

}  // namespace
}  // namespace rz::shell
