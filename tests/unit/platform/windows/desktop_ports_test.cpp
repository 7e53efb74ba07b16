// The Windows desktop-application ports and the lock file against the real system (run under
// wine on the build machines). A valid signature and its signer name cannot be checked here:
// wine trusts no root of a test certificate, so the signer rules are tested through fakes of
// the trust port in the desktop tests.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/process.h"
#include "platform/windows/desktop_queries.h"
#include "platform/windows/script_runner.h"
#include "platform/windows/secure_fs.h"
#include "platform/windows/system_ports.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace rz::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// at() throws if the variable is not set, so a test cannot go on with half a path. The full path
// also avoids depending on the program search path.
fs::path system_program(const char* name) {
  return fs::path(environment_variables().at("SystemRoot")) / "system32" / name;
}

TEST(WindowsLockFile, ExcludesOtherHoldersUntilLetGo) {
  test::TempDir dir;
  // This variable does not hide the namespace alias of the same name where "::" follows: the
  // lookup before "::" ignores variables. So fs.lock_file calls the object and fs::path still
  // means std::filesystem.
  WindowsSecureFs fs;
  const fs::path file = dir.path() / "locks" / "config.lock";
  auto held = fs.lock_file(file, 0ms);
  ASSERT_TRUE(held) << held.error().detail;
  EXPECT_TRUE(fs::is_regular_file(file));

  // Taken before the call, so that the check below proves the full wait: Busy may come only after
  // the 100 ms are over.
  auto start = std::chrono::steady_clock::now();
  auto second = fs.lock_file(file, 100ms);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, FsErrorKind::Busy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  // Resetting the handle releases the lock. The next call needs no waiting time, and its own
  // handle is dropped at the end of the statement.
  held->reset();
  EXPECT_TRUE(fs.lock_file(file, 0ms));

  // A folder at the lock's path is refused by kind; it is not reported as a lock that someone else
  // holds.
  fs::create_directories(dir.path() / "folder.lock");
  auto folder = fs.lock_file(dir.path() / "folder.lock", 0ms);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind, FsErrorKind::NotRegular);
}

TEST(WindowsLockFile, RemovesOnlyEmptyFolders) {
  test::TempDir dir;
  WindowsSecureFs fs;
  fs::create_directories(dir.path() / "full" / "inner");
  EXPECT_FALSE(fs.remove_empty_folder(dir.path() / "full"));
  EXPECT_TRUE(fs.remove_empty_folder(dir.path() / "full" / "inner"));
  EXPECT_TRUE(fs.remove_empty_folder(dir.path() / "full"));
  EXPECT_FALSE(fs::exists(dir.path() / "full"));
  EXPECT_TRUE(fs.remove_empty_folder(dir.path() / "full"));  // gone counts as removed
  // The temporary stream closes the file at the end of the statement. An open handle could
  // otherwise influence the removal below.
  std::ofstream(dir.path() / "file.txt") << "x";
  // NotRegular is also the answer when the entry is a file where a folder was expected.
  auto file = fs.remove_empty_folder(dir.path() / "file.txt");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().kind, FsErrorKind::NotRegular);
  EXPECT_TRUE(fs::exists(dir.path() / "file.txt"));
}

// A key of the test's own under HKCU, removed again at the end.
class TestKey {
 public:
  // Clears what an earlier run may have left if it ended before its destructor ran. If there is no
  // such key the call fails, and that result is ignored on purpose.
  explicit TestKey(std::wstring path) : path_(std::move(path)) { RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); }
  ~TestKey() { RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); }
  // Creates the subkey and gives it a DisplayName, unless the type is REG_NONE: then the subkey
  // stays without one. A failed ASSERT leaves only this method, not the test that called it.
  void set(const std::wstring& subkey, DWORD type, const std::wstring& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (path_ + L"\\" + subkey).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (type != REG_NONE) {
      // The size is in bytes and includes the terminating NUL: nine characters give (9 + 1) * 2 =
      // 20.
      EXPECT_EQ(RegSetValueExW(key, L"DisplayName", 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
                ERROR_SUCCESS);
    }
    RegCloseKey(key);
  }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

TEST(WindowsUninstallKeys, ReadsEveryDisplayNameInOrder) {
  TestKey key(L"Software\\RazozuzTest\\Uninstall");
  // Set in this process, where the REG_EXPAND_SZ value below is expanded.
  SetEnvironmentVariableW(L"RAZOZUZ_TEST_APP", L"WorkBuddy");
  key.set(L"a", REG_SZ, L"WorkBuddy (User)");
  key.set(L"b", REG_NONE, L"");  // no DisplayName
  key.set(L"c", REG_EXPAND_SZ, L"%RAZOZUZ_TEST_APP% 1.0");
  key.set(L"d", REG_SZ, L"\u5de5\u4f5c");
  UninstallKey read = read_uninstall_key(HKEY_CURRENT_USER, key.path(), 0);
  ASSERT_EQ(read.state, UninstallKey::State::Read);
  EXPECT_FALSE(read.enumeration_failed);
  // The subkey without a DisplayName still gets an entry, marked Missing, so the four entries
  // match the four subkeys by position.
  ASSERT_EQ(read.entries.size(), 4u);
  EXPECT_EQ(read.entries[0].state, DisplayName::State::Text);
  EXPECT_EQ(read.entries[0].text, "WorkBuddy (User)");
  EXPECT_EQ(read.entries[1].state, DisplayName::State::Missing);
  EXPECT_EQ(read.entries[2].text, "WorkBuddy 1.0");  // an expandable value comes back expanded
  // The two UTF-16 characters come back as UTF-8, three bytes each.
  EXPECT_EQ(read.entries[3].text, "\xe5\xb7\xa5\xe4\xbd\x9c");

  EXPECT_EQ(read_uninstall_key(HKEY_CURRENT_USER, key.path() + L"\\missing", 0).state, UninstallKey::State::NotFound);
}

TEST(WindowsUninstallKeys, StopsAtAValueThatCannotBeRead) {
  TestKey key(L"Software\\RazozuzTest\\UninstallFaults");
  key.set(L"a", REG_SZ, L"Other");
  // With the NUL this takes (1500 + 1) * 2 = 3002 bytes.
  key.set(L"b", REG_SZ, std::wstring(1500, L'x'));  // more than the 2048 bytes read
  key.set(L"c", REG_SZ, L"WorkBuddy");
  UninstallKey read = read_uninstall_key(HKEY_CURRENT_USER, key.path(), 0);
  ASSERT_EQ(read.state, UninstallKey::State::Read);
  // Reading ends at the value that failed: it is kept as the last entry, and "c" is not reached
  // although it could be read. The key as a whole still counts as Read.
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].text, "Other");
  EXPECT_EQ(read.entries[1].state, DisplayName::State::Failed);
}

TEST(WindowsProcessScan, SeesAChildInThisSession) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::wstring program = system_program("ping.exe").wstring();
  // CreateProcessW may write into the command line, so it gets a modifiable string and not a
  // literal. Thirty pings take about half a minute, far longer than the scan needs.
  std::wstring line = L"ping.exe -n 30 127.0.0.1";
  // Detached: no console, so no console host that could outlive it holding this test's output.
  ASSERT_TRUE(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                             &startup, &info));
  WindowsAppQueries queries;
  ProcessList list = queries.processes();
  // An EXPECT and not an ASSERT, because the child is still running: an early return here would
  // leave it behind.
  EXPECT_TRUE(list.complete);
  // Points into list.entries, so the list has to stay alive and unchanged until the last check.
  const ProcessEntry* child = nullptr;
  for (const auto& entry : list.entries) {
    if (entry.pid == info.dwProcessId) child = &entry;
  }
  // The child is ended and its handles are closed before the first ASSERT that could leave the
  // test. The wait is bounded, so a child that will not end cannot block the run.
  TerminateProcess(info.hProcess, 1);
  WaitForSingleObject(info.hProcess, 5000);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(child->image_name.has_value());
  // Compared without regard to case, as Windows treats file names.
  EXPECT_EQ(_stricmp(child->image_name->c_str(), "ping.exe"), 0) << *child->image_name;
  auto session = queries.current_session();
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(queries.session_of(GetCurrentProcessId()), session);
}

TEST(WindowsAppQueries, TestsFilesAtFixedPlaces) {
  test::TempDir dir;
  // The content is no real program; the test expects an answer about the kind of entry only.
  std::ofstream(dir.path() / "WorkBuddy.exe") << "MZ";
  fs::create_directories(dir.path() / "Folder.exe");
  WindowsAppQueries queries;
  EXPECT_EQ(queries.test_file(dir.path() / "WorkBuddy.exe"), FileTest::RegularFile);
  EXPECT_EQ(queries.test_file(dir.path() / "Folder.exe"), FileTest::OtherKind);
  EXPECT_EQ(queries.test_file(dir.path() / "Missing.exe"), FileTest::Missing);
  // A missing parent folder is a different system error from a missing file, but the answer is the
  // same.
  EXPECT_EQ(queries.test_file(dir.path() / "no" / "Missing.exe"), FileTest::Missing);
}

TEST(WindowsTrust, AnUnsignedFileIsNotValid) {
  test::TempDir dir;
  std::ofstream(dir.path() / "setup.exe") << "not a signed program";
  WinVerifyTrustService trust;
  SignatureCheck check = trust.check_signature(dir.path() / "setup.exe", true);
  // Zero is the success status of WinVerifyTrust. The exact error code is left open, and only
  // success is ruled out.
  EXPECT_NE(check.status, 0);
  EXPECT_EQ(check.signer, SignatureCheck::Signer::Unreadable);
}

TEST(WindowsScriptRunner, EndingsOutputAndVariables) {
  WindowsScriptRunner runner;
  const fs::path cmd = system_program("cmd.exe");
  struct Case {
    const char* what;
    std::string script;
    int code;
    std::string output;
  };
  // The expected output includes the CR LF that echo adds, so the runner must hand over the bytes
  // without converting line ends.
  const Case cases[] = {
      {"success with output", "echo v1", 0, "v1\r\n"},
      {"an exit code", "exit 13", 13, ""},
      {"the variables it was given", "echo %RAZOZUZ_ACTION%", 0, "quit\r\n"},
  };
  for (const auto& c : cases) {
    // The 20 seconds are an upper limit; a script that ends sooner returns sooner. An exit code
    // other than zero still counts as Exited, so callers have to look at exit_code as well.
    ScriptRun run = runner.run(ScriptCommand{cmd, {"/c", c.script}, {{"RAZOZUZ_ACTION", "quit"}}, true}, 20s);
    EXPECT_EQ(run.ending, ScriptRun::Ending::Exited) << c.what;
    EXPECT_EQ(run.exit_code, c.code) << c.what;
    EXPECT_EQ(run.output, c.output) << c.what;
  }
  // A program that does not exist is an ending of its own and not an exit code.
  EXPECT_EQ(runner.run(ScriptCommand{"C:\\no\\such\\powershell.exe", {}, {}, true}, 5s).ending,
            ScriptRun::Ending::StartFailed);

  auto start = std::chrono::steady_clock::now();
  // cmd starts ping as a child of its own, which would run for about a minute. The bound of 20
  // seconds below shows that the runner does not sit waiting for that grandchild after the limit
  // of one second.
  ScriptRun hung = runner.run(ScriptCommand{cmd, {"/c", "ping -n 60 127.0.0.1"}, {}, true}, 1s);
  EXPECT_EQ(hung.ending, ScriptRun::Ending::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST(WindowsDesktopPorts, OfferVendorInstallers) {
  // Declared before the ports built from it, as is the clipboard, so both outlive them.
  SystemPorts system;
  test::FakeClipboard clipboard;
  DesktopPorts ports = system.ports(clipboard, system.opener()).desktop;
  EXPECT_TRUE(ports.vendor_installers);
  EXPECT_TRUE(ports.env.get("SystemRoot").has_value());
}

}  // namespace
}  // namespace rz::platform
