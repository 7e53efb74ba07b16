// The installer download's user messages and small rules.
#include <gtest/gtest.h>

#include <set>

#include "core/crypto.h"
#include "download/files.h"
#include "download/installer.h"
#include "download/messages.h"
#include "download/sweep.h"

namespace rz::download {
namespace {

// The user's message of each way the engine can end a download: chosen by the kind, whatever
// the engine's own text says (a worker's end text or the system's detail included).
TEST(InstallerDownloadMessage, EachEngineKindReachesItsUserMessage) {
  struct Case {
    EngineError engine;
    std::string user;
  };
  // Several rows share a kind but differ in text, and must reach the same message. The last one
  // has a text that speaks of writing (写入) under the Network kind, so choosing by text would give
  // the wrong message.
  const std::vector<Case> cases = {
      {{EngineFailure::Cancelled, CANCELLED}, CANCELLED},
      {{EngineFailure::TooLarge, ENGINE_TOO_LARGE}, INSTALLER_TOO_LARGE},
      {{EngineFailure::Write, ENGINE_WRITE_FAILED}, INSTALLER_WRITE_FAILED},
      {{EngineFailure::Write, std::string(ENGINE_WRITE_FAILED) + ": I/O error"}, INSTALLER_WRITE_FAILED},
      {{EngineFailure::Write, std::string(ENGINE_CANNOT_RESERVE) + "No space left on device"}, INSTALLER_WRITE_FAILED},
      {{EngineFailure::Write, ENGINE_CANNOT_RETRY}, INSTALLER_WRITE_FAILED},
      {{EngineFailure::Network, ENGINE_REQUEST_FAILED}, DOWNLOAD_FAILED},
      {{EngineFailure::Network, ENGINE_BODY_INTERRUPTED}, DOWNLOAD_FAILED},
      {{EngineFailure::Network, ENGINE_LENGTH_MISMATCH}, DOWNLOAD_FAILED},
      {{EngineFailure::Network, std::string(ENGINE_SEGMENT_DIED) + "写入 bad_alloc"}, DOWNLOAD_FAILED},
  };
  for (const auto& c : cases) EXPECT_EQ(installer_download_message(c.engine), c.user) << c.engine.text;
}

TEST(InstallerRules, HashTextAndNames) {
  // Digits and letters of either case are accepted, but the length must be exactly 64; 63 and 65
  // characters fail, and so does a "g" in the last place.
  EXPECT_TRUE(is_sha256_hex(std::string(64, 'A')));
  EXPECT_TRUE(is_sha256_hex(std::string(32, 'f') + std::string(32, '0')));
  EXPECT_FALSE(is_sha256_hex(std::string(63, 'a')));
  EXPECT_FALSE(is_sha256_hex(std::string(65, 'a')));
  EXPECT_FALSE(is_sha256_hex(std::string(63, 'a') + "g"));

  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string suffix = random_alphanumeric(6);
    EXPECT_TRUE(is_staging_suffix(suffix)) << suffix;
    seen.insert(suffix);
  }
  // The set drops repeats, so a generator that keeps giving the same few suffixes fails here. A
  // few chance repeats among the 50 are allowed, which keeps the test steady.
  EXPECT_GT(seen.size(), 45u);
  EXPECT_EQ(ZONE_MARK.size(), 26u);
  // The stream name follows the whole file name, extension included, after a colon, as NTFS names
  // alternate data streams.
  EXPECT_EQ(zone_identifier_path("/d/Node-abc123.msi"), "/d/Node-abc123.msi:Zone.Identifier");
}

TEST(SweptNames, OnlyTheProgramsOwn) {
  struct Case {
    std::string name;
    bool swept;
  };
  // A swept name is a known prefix, six letters or digits, and the matching extension, all in
  // exact letter case. "setup" and "Q1w2E" have only five characters, "Ab12C-" has a hyphen in the
  // sixth place, and a further ending such as ".part" also spares the file. Node installers are
  // not swept even when the suffix fits.
  const std::vector<Case> cases = {
      {"ChatGPT-x64-Q1w2E3.msix", true},    {"ChatGPT-arm64-Q1w2E3.msix", true}, {"WorkBuddy-Ab12Cd.exe", true},
      {"WorkBuddy-setup.exe", false},       {"ChatGPT-x64-Q1w2E.msix", false},   {"Node-Ab12Cd.msi", false},
      {"ChatGPT-x64-Q1w2E3.MSIX", false},   {"chatgpt-x64-Q1w2E3.msix", false},  {"WorkBuddy-Ab12C-.exe", false},
      {"WorkBuddy-Ab12Cd.exe.part", false}, {"ChatGPT-x64_Q1w2E3.msix", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_swept_installer_name(c.name), c.swept) << c.name;
  // Seven characters are too many, even though all of them are allowed ones.
  EXPECT_FALSE(is_staging_suffix("abc1234"));
  EXPECT_FALSE(is_staging_suffix("abc12-"));
}

}  // namespace
}  // namespace rz::download
