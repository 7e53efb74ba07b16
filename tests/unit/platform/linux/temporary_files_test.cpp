// Temporary files named after the process that writes them: one that an ended process left
// goes with the next write into its folder; one of a running process, or of another program,
// stays.
#include "platform/temporary_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/secure_fs.h"
#include "support/temp_dir.h"

namespace rz::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A process of ours that writes a temporary file into the folder and, like one killed before
// its rename, never takes it away: it ends at once, or runs on until `stop` is called.
class Writer {
 public:
  Writer(const fs::path& folder, bool keep_running) {
    int report[2], hold[2];
    EXPECT_EQ(::pipe(report), 0);
    EXPECT_EQ(::pipe(hold), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(report[0]);
      ::close(hold[1]);
      PosixSecureFs fs;
      auto written = write_owned_temporary(fs, folder, "{\"key\": \"sk-left\"}", FileMode::OwnerOnly);
      std::string name = written ? written->filename().string() : "";
      (void)!::write(report[1], name.data(), name.size());
      ::close(report[1]);
      char byte;
      if (keep_running) (void)!::read(hold[0], &byte, 1);
      ::_exit(0);
    }
    ::close(report[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    char buffer[512];
    ssize_t n;
    while ((n = ::read(report[0], buffer, sizeof buffer)) > 0) name_.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    if (!keep_running) stop();
  }
  ~Writer() { stop(); }
  void stop() {
    if (pid_ <= 0) return;
    ::close(hold_);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
  std::string name_;
};

TEST(TemporaryFiles, NamesCarryTheProcessThatWritesThem) {
  const ProcessIdentity self = current_process();
  ASSERT_FALSE(self.start.empty());
  auto name = owned_temporary_name(self);
  ASSERT_TRUE(name);
  EXPECT_TRUE(name->starts_with(".tmp")) << *name;
  auto owner = temporary_file_owner(*name);
  ASSERT_TRUE(owner) << *name;
  EXPECT_EQ(owner->pid, self.pid);
  EXPECT_EQ(owner->start, self.start);
  EXPECT_EQ(process_liveness(*owner), Liveness::Running);

  // Names that other programs, or nobody, would write are no temporary files of ours.
  const std::string suffix = name->substr(10);  // ".razozuz-PID-START"
  for (const std::string& other :
       {std::string(".tmpAbC123"), std::string(".tmpAbC12") + suffix, std::string(".tmpAb-123") + suffix,
        std::string("x.tmpAbC123") + suffix, std::string(".tmpAbC123.razozuz--1"), std::string(".tmpAbC123.razozuz-12"),
        std::string(".tmpAbC123.razozuz-12-a b"), std::string(".tmpAbC123.other-12-1"),
        std::string("settings.json.tmp")}) {
    EXPECT_FALSE(temporary_file_owner(other)) << other;
  }
}

TEST(TemporaryFiles, TheNextWriteTakesAwayOnlyWhatEndedProcessesOfOursLeft) {
  rz::test::TempDir temp;
  const fs::path folder = temp.path() / "claude";
  fs::create_directories(folder);
  PosixSecureFs fs;

  // The running one first: the ended one's own write takes away only files of ended processes.
  Writer running(folder, true);
  Writer ended(folder, false);
  ASSERT_TRUE(temporary_file_owner(ended.name())) << ended.name();
  ASSERT_TRUE(temporary_file_owner(running.name())) << running.name();
  // The same owner under other random characters: a folder, and a link to a file elsewhere.
  std::string ended_folder = ".tmpFOLDER" + ended.name().substr(10);
  std::string ended_link = ".tmpLINKED" + ended.name().substr(10);
  fs::create_directory(folder / ended_folder);
  auto elsewhere = temp.write("elsewhere", "keep");
  fs::create_symlink(elsewhere, folder / ended_link);
  // Another program's files, and one of a start that cannot be told to have ended.
  const std::vector<std::string> foreign = {".tmpAbC123", "settings.json.tmp", ".tmpAbC123.razozuz-1-12345"};
  for (const auto& name : foreign) temp.write("claude/" + name, "theirs");

  auto own = write_owned_temporary(fs, folder, "mine", FileMode::Default);
  ASSERT_TRUE(own);
  std::vector<std::string> expected = foreign;
  for (const auto& name : {running.name(), own->filename().string(), ended_folder, ended_link}) {
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(folder), expected);
  EXPECT_EQ(temp.read("elsewhere"), "keep");

  // Once the other writer has ended, its file goes too; this process's own stays.
  running.stop();
  EXPECT_EQ(remove_stale_temporaries(fs, folder), 1u);
  std::erase(expected, running.name());
  EXPECT_EQ(names_in(folder), expected);
  EXPECT_EQ(remove_stale_temporaries(fs, folder), 0u);
}

// A replaced file keeps its mode, owner and group from the first byte of its new content.
TEST(TemporaryFiles, ReplacingKeepsTheFilesAccess) {
  rz::test::TempDir temp;
  PosixSecureFs fs;
  auto previous = ::umask(002);
  auto file = temp.write("home/.bashrc", "export SECRET_TOKEN=1\n");
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  ASSERT_TRUE(replace_keeping_access(fs, file, "export SECRET_TOKEN=2\n"));
  ASSERT_TRUE(replace_keeping_access(fs, temp.path() / "home" / "new", "x"));
  ::umask(previous);
  struct stat st {};
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(temp.read("home/.bashrc"), "export SECRET_TOKEN=2\n");
  ASSERT_EQ(::lstat((temp.path() / "home" / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(names_in(temp.path() / "home"), (std::vector<std::string>{".bashrc", "new"}));
}

}  // namespace
}  // namespace rz::platform
