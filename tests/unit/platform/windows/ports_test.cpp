// The Windows ports against the real system (run under wine on the build machines).
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_ops.h"
#include "platform/output_file.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "platform/windows/credential_manager.h"
#include "platform/windows/environment.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/secure_fs.h"
#include "support/fakes.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The architecture must be one of two exact spellings, so a synonym such as "amd64" or "arm64"
// fails, and the streamed text then shows what was answered.
TEST(WindowsSystem, NamesItselfAndItsProcessorFamily) {
  EXPECT_EQ(os_name(), "windows");
  EXPECT_TRUE(machine_arch() == "x86_64" || machine_arch() == "aarch64") << machine_arch();
}

TEST(WindowsKnownFolders, AreAbsoluteFolders) {
  // Nothing is set in this environment, so the folders below are the ones the port finds by
  // itself.
  test::FakeEnvironment env;
  WindowsKnownFolders folders(env);
  for (auto folder : {folders.profile(), folders.local_app_data(), folders.documents(), folders.downloads()}) {
    // Asserted rather than expected, because the next line dereferences the optional.
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(path_is_absolute(*folder)) << utf8_from_path(*folder);
  }
}

// The shell's folders of a user named in Chinese with a space (the run's wine prefix is made for
// USER "小王 Li"): the profile's own name, in the program's text, and every folder below it.
TEST(WindowsKnownFolders, AProfileNamedInChineseIsThatFolder) {
  const ProcessEnvironment process;
  const std::string user = process.get("USERNAME").value_or("");
  if (user != "小王 Li") GTEST_SKIP() << "a profile of another name: " << user;
  // The real environment only tells the user's name. The folders are asked through a fake one, so
  // a RAZOZUZ_ setting of the machine cannot move them.
  test::FakeEnvironment env;
  WindowsKnownFolders folders(env);
  const std::string profile = utf8_from_path(folders.profile().value());
  // The leading backslash makes the match cover a whole path component: a folder called "x小王 Li"
  // would not pass.
  EXPECT_TRUE(profile.ends_with("\\" + user)) << profile;
  EXPECT_TRUE(fs::is_directory(folders.profile().value()));
  for (auto folder : {folders.local_app_data(), folders.documents(), folders.downloads()})
    EXPECT_TRUE(utf8_from_path(folder.value()).starts_with(profile + "\\")) << utf8_from_path(folder.value());
  // The same as the setting that names it.
  test::FakeEnvironment named;
  // The path goes out as UTF-8 text and comes back in through the setting, so the two answers
  // agree only if that conversion loses nothing of the Chinese name.
  named.vars["RAZOZUZ_PROFILE_DIR"] = profile;
  EXPECT_EQ(WindowsKnownFolders(named).profile(), folders.profile());
}

// Each folder may be named by a setting holding an absolute path; any other value leaves the
// shell's own folder.
TEST(WindowsKnownFolders, SettingsNameTheFoldersWhenAbsolute) {
  using Get = std::optional<fs::path> (WindowsKnownFolders::*)() const;
  // Pairs each setting with the getter it should steer. The getters are member pointers called as
  // (object.*get)(), so one loop body serves all four folders.
  const std::pair<const char*, Get> folders[] = {
      {"RAZOZUZ_PROFILE_DIR", &WindowsKnownFolders::profile},
      {"RAZOZUZ_LOCAL_APP_DATA_DIR", &WindowsKnownFolders::local_app_data},
      {"RAZOZUZ_DOCUMENTS_DIR", &WindowsKnownFolders::documents},
      {"RAZOZUZ_DOWNLOADS_DIR", &WindowsKnownFolders::downloads},
  };
  // An environment without settings gives the baseline: `own` below is what each refused value
  // must fall back to.
  test::FakeEnvironment none;
  const WindowsKnownFolders shell(none);
  for (const auto& [setting, get] : folders) {
    SCOPED_TRACE(setting);
    const auto own = (shell.*get)();
    ASSERT_TRUE(own.has_value());
    struct Case {
      std::string value;
      std::optional<fs::path> expected;
    } cases[] = {
        {"D:\\tests\\home", fs::path("D:\\tests\\home")},
        {"", own},
        {"relative\\home", own},
        {"\\no-drive", own},
        {"C:no-root", own},
        {R"(\\server\share\home)", fs::path(LR"(\\server\share\home)")},
        {R"(\\?\C:\home)", fs::path(LR"(\\?\C:\home)")},
        {"C:\\Users\\小王 Li", fs::path(L"C:\\Users\\\x5c0f\x738b Li")},
    };
    for (const auto& c : cases) {
      // A new environment for each value, so a setting from an earlier case cannot decide this
      // one.
      test::FakeEnvironment env;
      env.vars[setting] = c.value;
      const WindowsKnownFolders named(env);
      EXPECT_EQ((named.*get)(), c.expected) << c.value;
    }
    // One setting never moves another folder.
    for (const auto& [other, other_get] : folders) {
      // Skips the folder's own setting, which leaves three foreign settings to try on each of the
      // four folders, twelve pairs in all.
      if (other_get == get) continue;
      test::FakeEnvironment env;
      // The value is absolute, so its own folder would accept it. An unchanged answer is therefore
      // due to the setting's name and not to a refused value.
      env.vars[other] = "D:\\elsewhere";
      EXPECT_EQ((WindowsKnownFolders(env).*get)(), own) << other;
    }
  }
}

TEST(WindowsEnvironment, ReadsWhatWasSetAndToldApartFromEmpty) {
  ProcessEnvironment env;
  // Set through the wide system call and read back as UTF-8: the two UTF-16 units must come out as
  // six bytes, three for each character, both from the single lookup and from the whole map.
  SetEnvironmentVariableW(L"RAZOZUZ_TEST_VALUE", L"\u4e2d\u6587");
  EXPECT_EQ(env.get("RAZOZUZ_TEST_VALUE"), std::optional<std::string>("\xe4\xb8\xad\xe6\x96\x87"));
  EXPECT_EQ(environment_variables().at("RAZOZUZ_TEST_VALUE"), "\xe4\xb8\xad\xe6\x96\x87");
  // A null value deletes the variable instead of emptying it, so the next read must answer nullopt
  // and not an empty string. It also keeps the variable out of later tests.
  SetEnvironmentVariableW(L"RAZOZUZ_TEST_VALUE", nullptr);
  EXPECT_EQ(env.get("RAZOZUZ_TEST_VALUE"), std::nullopt);
}

TEST(WindowsCredentialManager, RoundTripOfTheAccountEntries) {
  // This is the real credential store of the user running the tests. The service name ends in
  // ".test" and becomes the front part of each target name, which keeps these entries under names
  // of their own.
  CredentialManagerStore store("cc.razozuz.desktop.test");
  EXPECT_EQ(store.target_name("device-id"), "cc.razozuz.desktop.test/device-id");
  for (const std::string entry : {"account", "device-id", "issued-42-Claude Code", "config-backup-key-v1"}) {
    SCOPED_TRACE(entry);
    (void)store.remove(entry);
    // An entry that is not there is a successful read holding an empty optional. The outer value
    // is lacking only when the read itself fails, so both levels are checked.
    auto missing = store.read(entry);
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->has_value());
    ASSERT_TRUE(store.write_text(entry, "token \xe4\xb8\xad"));
    EXPECT_EQ(store.read(entry).value(), std::optional<std::string>("token \xe4\xb8\xad"));
    // 31 zero bytes and one 0xFF, a byte that never occurs in UTF-8. A store that stopped at the
    // first zero or passed the bytes through a text conversion would not give them back. The write
    // also replaces the text entry of the same name.
    std::string raw(32, '\0');
    raw[5] = '\xff';
    ASSERT_TRUE(store.write_bytes(entry, raw));
    EXPECT_EQ(store.read(entry).value(), std::optional<std::string>(raw));
    // Both calls succeed, and the value tells whether there was an entry to remove: true the first
    // time, false the second. The pair also leaves the store without the entry.
    EXPECT_EQ(store.remove(entry).value(), true);
    EXPECT_EQ(store.remove(entry).value(), false);
  }
}

TEST(WindowsSecureFs, ReplaceCreatesReplacesAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  WindowsSecureFs files;
  // The folder "nested" does not exist yet, so the first replace has to create the parent as well
  // as the file. The second one meets an existing target.
  fs::path target = dir.path() / "nested" / "config.json";
  ASSERT_TRUE(files.replace_file(target, "one", FileMode::OwnerOnly));
  ASSERT_TRUE(files.replace_file(target, "two", FileMode::OwnerOnly));
  EXPECT_EQ(files.read_file(target).value(), std::optional<std::string>("two"));
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(target.parent_path())) {
    (void)entry;
    ++entries;
  }
  // Counted after both replaces, so anything left beside the target by either of them makes this
  // more than 1.
  EXPECT_EQ(entries, 1);
  auto info = files.stat(target).value();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->kind, EntryKind::Regular);
  // The size of "two", the content of the second replace.
  EXPECT_EQ(info->size, 3u);
}

TEST(WindowsSecureFs, RefusesFoldersAndAnswersMissing) {
  test::TempDir dir;
  WindowsSecureFs files;
  // Missing is an answer and not an error: the outer result holds a value and the optional in it
  // is empty. The next line asks the same where the parent folder is missing too, which Windows
  // reports with a different error code.
  EXPECT_FALSE(files.read_file(dir.path() / "none").value().has_value());
  EXPECT_FALSE(files.stat(dir.path() / "none" / "deeper").value().has_value());
  fs::create_directory(dir.path() / "folder");
  auto read = files.read_file(dir.path() / "folder");
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, FsErrorKind::NotRegular);
  auto replaced = files.replace_file(dir.path() / "folder", "x", FileMode::Default);
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(replaced.error().kind, FsErrorKind::NotRegular);
  // Removing what is not there counts as success, so a caller need not look first.
  EXPECT_TRUE(files.remove_file(dir.path() / "none"));
}

TEST(WindowsSecureFs, MovesWithAndWithoutReplacing) {
  test::TempDir dir;
  WindowsSecureFs files;
  ASSERT_TRUE(files.write_new_file(dir.path() / "a", "A", FileMode::Default));
  ASSERT_TRUE(files.write_new_file(dir.path() / "b", "B", FileMode::Default));
  // The refused write must leave "a" as it was. That shows further down, where "b" holds "A" and
  // not "again" after the move.
  auto again = files.write_new_file(dir.path() / "a", "again", FileMode::Default);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().kind, FsErrorKind::Exists);
  auto refused = files.move_no_replace(dir.path() / "a", dir.path() / "b");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, FsErrorKind::Exists);
  // Works only if the refused move above left "a" in place. Here the existing "b" is replaced.
  ASSERT_TRUE(files.move_replace(dir.path() / "a", dir.path() / "b"));
  EXPECT_EQ(files.read_file(dir.path() / "b").value(), std::optional<std::string>("A"));
  EXPECT_FALSE(platform::entry_exists(dir.path() / "a"));
}

// wine keeps no access lists, so what a file gets is checked as the descriptor's text and by
// converting it the way the port does.
TEST(WindowsSecureFs, OwnerOnlyAccessListIsForTheOwnerAlone) {
  // D:P is an access list that takes nothing from the parent folder, and its single entry gives
  // full access to the owner. The folder form adds OICI, so that files and folders created inside
  // inherit the entry.
  EXPECT_EQ(owner_only_sddl(false), "D:P(A;;FA;;;OW)");
  EXPECT_EQ(owner_only_sddl(true), "D:P(A;OICI;FA;;;OW)");
  for (bool folder : {false, true}) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::string sddl = owner_only_sddl(folder);
    // Widening char by char is enough because the descriptor text is plain ASCII.
    std::wstring text(sddl.begin(), sddl.end());
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr));
    // The conversion allocates the descriptor, and the caller has to release it with LocalFree.
    LocalFree(descriptor);
  }
}

TEST(WindowsSecureFs, ReplaceLeavesOnlyTheTargetWithTheTemporaryNamingRule) {
  test::TempDir dir;
  WindowsSecureFs files;
  ASSERT_TRUE(files.replace_file(dir.path() / "settings.json", "{}", FileMode::OwnerOnly));
  // Names are collected instead of counted, so a failure prints what the stray file is called.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
}

TEST(WindowsZoneMark, WrittenAndReadBack) {
  test::TempDir dir;
  fs::path file = dir.path() / "Node-abc.msi";
  // The stream is a temporary and closes at the end of this statement, so the content is written
  // and the file is no longer held open when the mark is added.
  std::ofstream(file) << "installer";
  const std::string mark = "[ZoneTransfer]\r\nZoneId=3\r\n";
  ASSERT_TRUE(write_zone_mark(file, mark));
  // Compared byte for byte, the CRLF line ends included.
  EXPECT_EQ(read_zone_mark(file).value(), mark);
  EXPECT_FALSE(read_zone_mark(dir.path() / "missing.msi").has_value());
}

TEST(WindowsProcess, CapturesOutputAndExitCodes) {
  fs::path cmd = fs::path(environment_variables().at("SystemRoot")) / "system32" / "cmd.exe";
  // Never set, so these runs can end by themselves or by a limit, but not by a cancel.
  const std::atomic<bool> no{false};
  struct Case {
    std::string script;
    int exit_code;
    std::string output;
  } cases[] = {
      {"echo hello", 0, "hello\r\n"},
      {"exit 3", 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ChildSpec spec{cmd, {"/c", c.script}, environment_variables(), std::nullopt};
    Captured run = run_captured(spec, {10s, 1024, 2s}, no);
    // Asserted first, since the exit code says something only about a child that ran to its end.
    ASSERT_EQ(run.end, Captured::End::Exited);
    EXPECT_EQ(run.exit_code, c.exit_code);
    // "exit 3" is judged by its code alone; output is compared only for a run that ended with 0.
    if (c.exit_code == 0) {
      EXPECT_EQ(run.output, c.output);
    }
  }
  // A program that cannot be started is reported through the same `end` field as the other
  // outcomes, so a caller has one place to look.
  ChildSpec missing{fs::path("C:\\no\\such\\program.exe"), {}, environment_variables(), std::nullopt};
  EXPECT_EQ(run_captured(missing, {10s, 1024, 2s}, no).end, Captured::End::NotStarted);
}

// How many processes of this name run now.
int running(const std::wstring& name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  // -1 is neither zero nor positive: gone() keeps waiting on it, and the wait for a grandchild
  // does not take it for one seen.
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is filled in beforehand.
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    // Image names are compared without regard to case, as Windows treats file names.
    if (_wcsicmp(entry.szExeFile, name.c_str()) == 0) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

// Whether no process of this name is left within a few seconds.
bool gone(const std::wstring& name) {
  // 100 tries 50 ms apart, about five seconds. An ended process can stay in the list for a moment,
  // so a single look would not be enough. The count covers the whole system, so the name must be
  // one that nothing else is running.
  for (int i = 0; i < 100; ++i) {
    if (running(name) == 0) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// A child that starts a grandchild holding its output open and then waits for it: the time-out
// and the cancel flag both end the whole tree at once, the grandchild included.
TEST(WindowsProcess, EndsTheTreeOnTimeoutAndCancel) {
  fs::path cmd = fs::path(environment_variables().at("SystemRoot")) / "system32" / "cmd.exe";
  // cmd.exe is the child and ping the grandchild. Sixty echo requests about a second apart keep
  // ping alive for nearly a minute, far beyond the one-second limit used first.
  ChildSpec spec{cmd, {"/c", "ping -n 60 127.0.0.1"}, environment_variables(), std::nullopt};
  {
    const std::atomic<bool> no{false};
    auto start = std::chrono::steady_clock::now();
    Captured run = run_captured(spec, {1s, 1024, 2s}, no);
    EXPECT_EQ(run.end, Captured::End::TimedOut);
    // The bound lies well above the limit and well below ping's own run time: a run that waited
    // for ping to close the output would take about 60 seconds and fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_TRUE(gone(L"ping.exe"));
  }
  {
    std::atomic<bool> cancel{false};
    bool grandchild_seen = false;
    // Waits up to about five seconds for ping and then cancels whether it was seen or not, so
    // run_captured is not left to run into its own limit.
    std::thread stopper([&] {
      // The grandchild is up before the cancel, so its end is the tree's doing.
      for (int i = 0; i < 100 && !grandchild_seen; ++i) {
        grandchild_seen = running(L"ping.exe") > 0;
        std::this_thread::sleep_for(50ms);
      }
      cancel = true;
    });
    // The limit of 60 seconds lies far behind the cancel, so the run should end as Cancelled and
    // not as TimedOut.
    Captured run = run_captured(spec, {60s, 1024, 2s}, cancel);
    // `grandchild_seen` is a plain bool written by the other thread. It may be read here only
    // because the join comes first.
    stopper.join();
    EXPECT_TRUE(grandchild_seen);
    EXPECT_EQ(run.end, Captured::End::Cancelled);
    EXPECT_TRUE(gone(L"ping.exe"));
  }
}

// The id a sleeper wrote to its file, or 0 when none came within a few seconds.
DWORD written_pid(const fs::path& file) {
  // 200 tries 50 ms apart, about ten seconds.
  for (int i = 0; i < 200; ++i) {
    if (fs::exists(file)) return static_cast<DWORD>(std::stoul(test::read_file(file)));
    std::this_thread::sleep_for(50ms);
  }
  // Windows gives id 0 to the idle process and never to a started program, so it can stand for "no
  // child".
  return 0;
}

// The program is killed outright (no code of its own runs at its end): the job's handle is
// closed with it, and the captured child it was waiting for ends too.
TEST(WindowsProcess, ACapturedChildDiesWithTheProgram) {
  test::TempDir dir;
  const fs::path pid_file = dir.path() / "child.pid";
  std::wstring program = (test::build_dir() / "tests" / "razozuz-test-sleeper.exe").wstring();
  // Quoted because the build path may contain spaces. The text is a non-const wstring because
  // CreateProcessW may write into the command line it is given.
  std::wstring line = L"\"" + program + L"\"";
  // The started program inherits a copy of this process's environment, so both variables must be
  // set before CreateProcessW. They are cleared right after it, ahead of the assertion, so that a
  // failed start does not leave them to later tests.
  SetEnvironmentVariableW(L"RAZOZUZ_SLEEPER_SPAWN", L"1");
  SetEnvironmentVariableW(L"RAZOZUZ_SLEEPER_PID_FILE", pid_file.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION parent{};
  BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                nullptr, &startup, &parent);
  SetEnvironmentVariableW(L"RAZOZUZ_SLEEPER_SPAWN", nullptr);
  SetEnvironmentVariableW(L"RAZOZUZ_SLEEPER_PID_FILE", nullptr);
  ASSERT_TRUE(started) << GetLastError();
  // The thread handle is not needed; closing it does not stop the thread.
  CloseHandle(parent.hThread);

  const DWORD child_pid = written_pid(pid_file);
  // An open handle keeps the process object alive, so the id cannot pass to another process and
  // the later wait and kill are sure to concern this child. One right is for waiting, the other
  // for the clean-up at the end.
  HANDLE child = child_pid ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, child_pid) : nullptr;
  // Only expected, because the parent still has to be killed and its handle closed when no child
  // came.
  EXPECT_NE(child, nullptr) << "the captured child did not start";
  if (child) {
    // A wait of 0 ms is a mere look: WAIT_TIMEOUT means the child still runs. Without this, a
    // child that had ended earlier by itself would pass as one that died with the program.
    EXPECT_EQ(WaitForSingleObject(child, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  }

  ASSERT_TRUE(TerminateProcess(parent.hProcess, 9));
  // TerminateProcess only starts the end of a process, so the handle is waited on until the
  // program is really gone.
  EXPECT_EQ(WaitForSingleObject(parent.hProcess, 5000), WAIT_OBJECT_0);
  CloseHandle(parent.hProcess);
  if (!child) return;
  const DWORD ended = WaitForSingleObject(child, 5000);
  EXPECT_EQ(ended, WAIT_OBJECT_0) << "the child outlived the program";
  // A child that survived is ended here so that it does not outlast the test run.
  if (ended != WAIT_OBJECT_0) TerminateProcess(child, 1);
  CloseHandle(child);
}

// A process is named by its id and creation time, so a later process given the same id (or
// one that has ended) is not taken for the owner.
TEST(WindowsProcess, IdentityTellsAReusedIdApart) {
  const ProcessIdentity self = current_process();
  EXPECT_EQ(self.pid, static_cast<std::uint64_t>(GetCurrentProcessId()));
  ASSERT_FALSE(self.start.empty());
  EXPECT_EQ(process_liveness(self), Liveness::Running);
  // The same live id with another creation time is a different process, so the one asked about is
  // Gone. Without a creation time, or with id 0, nothing can be decided, and the answers below are
  // Unknown instead of a guess.
  EXPECT_EQ(process_liveness({self.pid, "1"}), Liveness::Gone);
  EXPECT_EQ(process_liveness({self.pid, ""}), Liveness::Unknown);
  EXPECT_EQ(process_liveness({0, self.start}), Liveness::Unknown);
}

TEST(WindowsFileOps, PresenceRenameAndFolders) {
  test::TempDir dir;
  fs::path folder = dir.path() / "staging";
  EXPECT_EQ(make_directory(folder), MakeDir::Created);
  EXPECT_EQ(make_directory(folder), MakeDir::Exists);
  // Only the last folder of a path is created: with "no" missing, the call fails and does not make
  // the parent.
  EXPECT_EQ(make_directory(dir.path() / "no" / "parent"), MakeDir::Failed);
  std::ofstream(folder / "a") << "a";
  std::ofstream(folder / "b") << "b";
  // A true answer from rename_entry means failure. This call succeeds and replaces the existing
  // "b". The last line of the test finds no "a" any more and answers true.
  EXPECT_FALSE(rename_entry(folder / "a", folder / "b"));
  EXPECT_FALSE(entry_exists(folder / "a"));
  EXPECT_TRUE(entry_exists(folder / "b"));
  EXPECT_FALSE(is_link(folder / "b"));
  EXPECT_TRUE(rename_entry(folder / "a", folder / "c"));
}

}  // namespace
}  // namespace rz::platform
