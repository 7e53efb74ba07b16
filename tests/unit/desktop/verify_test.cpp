/*
 * Checks how a downloaded installer is judged before it may be used. The first tests cover the
 * native layer alone: error codes, publisher names and package families become a verdict of
 * verified, rejected or undecided. The fixture then runs the whole verification, with a shell
 * script in PowerShell's place that logs each run and gives scripted answers. Its tests show that
 * PowerShell is asked only when the native verdict is undecided, that a Codex App package is also
 * read, and that the download mark is checked last. Tests that need the mark are skipped where the
 * file system cannot keep it.
 */
#include "desktop/verify.h"

#include <gtest/gtest.h>

#include "desktop/messages.h"
#include "desktop/powershell.h"
#include "download/installer.h"
#include "download/messages.h"
#include "fakes.h"
#include "standin.h"
#include "support/fakes.h"
#include "support/msix_package.h"
#include "support/temp_dir.h"

namespace rz::desktop {
namespace {

using testing::FakeQueries;
using testing::FakeTrust;
using testing::StandIn;
using Kind = TrustVerdict::Kind;

// Lets the tables use the usual hexadecimal spelling of codes that are signed 32-bit values.
// 0x800B0100 is above the signed maximum and becomes -2146762496 with the same bits; without the
// cast, brace initialisation would refuse it as narrowing.
constexpr std::int32_t hr(std::uint32_t v) { return static_cast<std::int32_t>(v); }

TEST(TrustVerdicts, NativeErrorCodes) {
  struct Case {
    std::uint32_t code;
    TrustVerdict verdict;
  };
  // Undecided leaves the question to PowerShell, while a rejection is final, so moving a code
  // between the groups changes who decides. The last row shows that a code without a message of
  // its own is rejected as an invalid signature.
  const Case cases[] = {
      {0x80004001, TrustVerdict::undecided()},
      {0x80092012, TrustVerdict::undecided()},
      {0x80092013, TrustVerdict::undecided()},
      {0x80096001, TrustVerdict::undecided()},
      {0x800B0001, TrustVerdict::undecided()},
      {0x800B0002, TrustVerdict::undecided()},
      {0x800B0003, TrustVerdict::undecided()},
      {0x800B010E, TrustVerdict::undecided()},
      {0x800B0100, TrustVerdict::rejected(NO_SIGNATURE)},
      {0x80096010, TrustVerdict::rejected(BAD_DIGEST)},
      {0x800B0109, TrustVerdict::rejected(SIGNATURE_INVALID)},  // an untrusted root
      {0x00000001, TrustVerdict::rejected(SIGNATURE_INVALID)},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict_for_trust_error(hr(c.code)), c.verdict) << std::hex << c.code;
}

TEST(TrustVerdicts, PublishersAndFamilies) {
  EXPECT_EQ(match_workbuddy_publisher("Tencent Technology (Shenzhen) Company Limited").kind, Kind::Verified);
  // Letter case does not matter for a publisher, but the rest must match in full: the names below
  // fail on one extra space at either end or on a missing city.
  EXPECT_EQ(match_workbuddy_publisher("SHENZHEN TENCENT COMPUTER SYSTEMS COMPANY LIMITED").kind, Kind::Verified);
  for (const char* name :
       {"Tencent Technology (Shenzhen) Company Limited ", " Tencent Technology (Shanghai) Company Limited",
        "Tencent Technology Company Limited", "", "OpenJS Foundation"}) {
    EXPECT_EQ(match_workbuddy_publisher(name), TrustVerdict::rejected(WRONG_PUBLISHER)) << name;
  }
  EXPECT_TRUE(is_codex_family("OpenAI.Codex_2p2nqsd0c76g0"));
  EXPECT_TRUE(is_codex_family("OpenAI.Codex_3k8sg7r9htsxt"));
  // Package families, unlike publishers, are compared with their letter case.
  EXPECT_FALSE(is_codex_family("openai.codex_2p2nqsd0c76g0"));
  EXPECT_FALSE(is_codex_family("OpenAI.Codex_2p2nqsd0c76g0 "));
}

TEST(TrustVerdicts, NativeCheckPerApplication) {
  using Signer = platform::SignatureCheck::Signer;
  FakeTrust trust;
  // Node.js and unknown ids never touch the file.
  EXPECT_EQ(native_trust_check(trust, catalog::AppId("node"), "x.msi").kind, Kind::Undecided);
  EXPECT_EQ(native_trust_check(trust, catalog::AppId("claude"), "x").kind, Kind::Undecided);
  // The fake counts its checks, so zero proves that both answers came from the id alone.
  EXPECT_EQ(trust.checks, 0);

  struct Case {
    const char* what;
    platform::SignatureCheck answer;
    const char* id;
    TrustVerdict verdict;
  };
  // For codex-app a valid status is enough, even with an unreadable signer. WorkBuddy also needs
  // the signer's name: unreadable or empty data is undecided, while an over-long name cannot be
  // one of the known publishers and is rejected. When reading the signer fails, its own error code
  // goes through the same mapping as the status.
  const Case cases[] = {
      {"codex: valid is enough", {0, Signer::Unreadable}, "codex-app", TrustVerdict::verified()},
      {"codex: unsigned", {hr(0x800B0100)}, "codex-app", TrustVerdict::rejected(NO_SIGNATURE)},
      {"workbuddy: right signer",
       {0, Signer::Named, 0, "Tencent Technology (Shanghai) Company Limited"},
       "workbuddy",
       TrustVerdict::verified()},
      {"workbuddy: other signer",
       {0, Signer::Named, 0, "Evil Corp"},
       "workbuddy",
       TrustVerdict::rejected(WRONG_PUBLISHER)},
      {"workbuddy: revocation offline", {hr(0x80092013)}, "workbuddy", TrustVerdict::undecided()},
      {"workbuddy: no signer data", {0, Signer::Unreadable}, "workbuddy", TrustVerdict::undecided()},
      {"workbuddy: empty name", {0, Signer::NoName}, "workbuddy", TrustVerdict::undecided()},
      {"workbuddy: over-long name", {0, Signer::NameTooLong}, "workbuddy", TrustVerdict::rejected(WRONG_PUBLISHER)},
      {"workbuddy: signer error", {0, Signer::Failed, hr(0x80096010)}, "workbuddy", TrustVerdict::rejected(BAD_DIGEST)},
  };
  for (const auto& c : cases) {
    trust.answer = c.answer;
    EXPECT_EQ(native_trust_check(trust, catalog::AppId(c.id), "x"), c.verdict) << c.what;
  }
}

// The whole verification with the PowerShell layer run by the stand-in.
class VerifyInstaller : public ::testing::Test {
 protected:
  // A constructor cannot skip a test, so it only notes in `marked` that no marked file could be
  // made, and each test checks that first.
  VerifyInstaller() {
    // Differs from the usual Windows folder, so the expected program path shows that the variable
    // was really read.
    env.vars["SystemRoot"] = "D:\\Win";
    auto staged = download::create_marked_installer(dir.path(), "WorkBuddy", ".exe");
    if (!staged) {
      marked = false;
      return;
    }
    file = staged->installer.path();
    // Released so that the file stays on disk for the tests after `staged` goes out of scope.
    staged->installer.release();
  }
  platform::DesktopPorts ports() { return {standin, trust, queries, env, true}; }
  // A downloaded package of `manifest`, marked as the download marks it.
  std::filesystem::path marked_package(const std::string& manifest) {
    // Failure gives an empty path, which the caller has to check before using it.
    auto staged = download::create_marked_installer(dir.path(), "Codex", ".msix");
    if (!staged) return {};
    const std::string bytes =
        test::make_zip({{"AppxManifest.xml", manifest}, {"AppxBlockMap.xml", test::block_map_for(manifest)}});
    // Written through the file that already carries the mark; a file made with dir.write has none,
    // which StepOrder relies on.
    if (!staged->file.write_at(0, bytes)) return {};
    staged->installer.release();
    return staged->installer.path();
  }

  test::TempDir dir;
  test::FakeEnvironment env;
  StandIn standin;
  FakeTrust trust;
  FakeQueries queries;
  std::filesystem::path file;
  bool marked = true;
};

TEST_F(VerifyInstaller, ScriptExitCodes) {
  if (!marked) GTEST_SKIP() << "this file system keeps no extended attributes";
  trust.answer.status = hr(0x80092013);  // undecided: PowerShell decides
  standin.cap = std::chrono::milliseconds(400);
  struct Case {
    std::string line;
    std::string message;  // empty: accepted
  };
  // Exit codes 10 to 13 each carry one reason. Another non-zero code, or no end at all, says
  // nothing about the file and is reported as a failed check, not as a bad signature.
  const Case cases[] = {
      {"0", ""},
      {"10", NO_SIGNATURE},
      {"11", BAD_DIGEST},
      {"12", SIGNATURE_INVALID},
      {"13", WRONG_PUBLISHER},
      {"1", VERIFY_SCRIPT_FAILED},
      {"2", VERIFY_SCRIPT_FAILED},
      {"hang", VERIFY_SCRIPT_FAILED},  // killed at its time-out
  };
  for (const auto& c : cases) {
    standin.plan("script", {c.line});
    auto result = verify_installer(ports(), catalog::AppId("workbuddy"), file, "x86_64");
    EXPECT_EQ(result ? std::string() : result.error(), c.message) << c.line;
  }
  for (auto t : standin.timeouts()) EXPECT_EQ(t, VERIFY_SCRIPT_TIMEOUT);

  // The data travels in the environment; the command line is the same for every file.
  auto commands = standin.commands();
  ASSERT_FALSE(commands.empty());
  const auto& first = commands.front();
  EXPECT_EQ(first.program, "D:\\Win\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
  ASSERT_EQ(first.args.size(), 5u);
  EXPECT_EQ((std::vector<std::string>(first.args.begin(), first.args.begin() + 4)),
            (std::vector<std::string>{"-NoLogo", "-NoProfile", "-NonInteractive", "-Command"}));
  EXPECT_TRUE(first.hide_window);
  EXPECT_EQ(first.env.at("RAZOZUZ_PRODUCT"), "workbuddy");
  EXPECT_EQ(first.env.at("RAZOZUZ_INSTALLER"), file.string());
  EXPECT_EQ(first.env.at("RAZOZUZ_WORKBUDDY_PUBLISHERS"),
            "Tencent Technology (Shanghai) Company Limited|Tencent Technology (Shenzhen) Company Limited|"
            "Shenzhen Tencent Computer Systems Company Limited");
  auto other = download::create_marked_installer(dir.path(), "Node", ".msi");
  ASSERT_TRUE(other);
  standin.plan("script", {"0"});
  EXPECT_TRUE(verify_installer(ports(), catalog::AppId("node"), other->installer.path(), "x86_64"));
  // Another product and another file, yet the same five arguments, script text included.
  EXPECT_EQ(standin.commands().back().args, first.args);
  auto log = standin.log();
  ASSERT_GE(log.size(), 2u);
  // Keeps the end of a log line from "command=" on, which is the checksum of the fifth argument as
  // the started process received it.
  auto command_sum = [](const std::string& line) { return line.substr(line.find("command=")); };
  EXPECT_EQ(command_sum(log.front()), command_sum(log.back()));
  // A count of five shows that the script text arrived as one argument and was not split at its
  // spaces.
  EXPECT_NE(log.back().find("argc=5 args=-NoLogo|-NoProfile|-NonInteractive|-Command"), std::string::npos)
      << log.back();
}

TEST_F(VerifyInstaller, StepOrder) {
  if (!marked) GTEST_SKIP() << "this file system keeps no extended attributes";
  using Signer = platform::SignatureCheck::Signer;
  // A native rejection never starts PowerShell.
  trust.answer = {0, Signer::Named, 0, "Someone Else"};
  EXPECT_EQ(verify_installer(ports(), catalog::AppId("workbuddy"), file, "x86_64").error(), WRONG_PUBLISHER);
  // The log has a line for every run, so an empty one means that none was started.
  EXPECT_TRUE(standin.log().empty());
  // A Codex App accepted natively still has its package checked: a file that is no Codex App
  // package stops there, before its mark is looked at.
  trust.answer = {0};
  EXPECT_EQ(verify_installer(ports(), catalog::AppId("codex-app"), file, "x86_64").error(), CODEX_PACKAGE_MISMATCH);
  // The Codex App's own package for this machine, validly signed and marked, passes; the same
  // package on a machine of the other architecture does not.
  auto package = marked_package(test::manifest_with(test::codex_app_identity("x64")));
  ASSERT_FALSE(package.empty());
  // Earlier steps have already raised the counter, so only the difference counts.
  const int checks = trust.checks;
  auto passed = verify_installer(ports(), catalog::AppId("codex-app"), package, "x86_64");
  EXPECT_TRUE(passed) << passed.error();
  EXPECT_EQ(trust.checks, checks + 1) << "the signature was checked natively";
  EXPECT_EQ(verify_installer(ports(), catalog::AppId("codex-app"), package, "aarch64").error(), CODEX_PACKAGE_MISMATCH);
  // A fitting package that lost its mark fails on the mark, after the package was read.
  const std::string manifest = test::manifest_with(test::codex_app_identity("x64"));
  // Same content as the accepted package but written without the mark, so nothing except the mark
  // can make it fail.
  auto unmarked_package =
      dir.write("unmarked.msix",
                test::make_zip({{"AppxManifest.xml", manifest}, {"AppxBlockMap.xml", test::block_map_for(manifest)}}));
  EXPECT_EQ(verify_installer(ports(), catalog::AppId("codex-app"), unmarked_package, "x86_64").error(),
            download::mark_failed_message());
  // Still empty after all the Codex App steps: accepted or refused, none of them needed
  // PowerShell.
  EXPECT_TRUE(standin.log().empty());
  // A file that lost its mark fails last.
  auto unmarked = dir.write("plain.exe", "MZ");
  // A known publisher with a valid signature, which leaves the missing mark as the only reason to
  // fail.
  trust.answer = {0, Signer::Named, 0, "Tencent Technology (Shanghai) Company Limited"};
  EXPECT_EQ(verify_installer(ports(), catalog::AppId("workbuddy"), unmarked, "x86_64").error(),
            download::mark_failed_message());
  // PowerShell that cannot be started.
  struct NoStart final : platform::ScriptRunner {
    // An empty ScriptRun stands for a program that was never started.
    platform::ScriptRun run(const platform::ScriptCommand&, std::chrono::milliseconds) override { return {}; }
  } none;
  platform::DesktopPorts broken{none, trust, queries, env, true};
  // Uses node because its native verdict is undecided, so the check is sure to reach the runner.
  EXPECT_EQ(verify_installer(broken, catalog::AppId("node"), file, "x86_64").error(), VERIFY_START_FAILED);
}

TEST(PowerShellCommand, SystemRootDefault) {
  test::FakeEnvironment env;
  EXPECT_EQ(powershell_command(env, "x").program, "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
  EXPECT_EQ(script_output_text("  1.2.3\r\n"), "1.2.3");
  // The byte FF is never valid UTF-8 and turns into U+FFFD, the bytes EF BF BD. The literals are
  // split because a "b" right after the escape would be read as another hexadecimal digit.
  EXPECT_EQ(script_output_text("a\xff"
                               "b"),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace rz::desktop
