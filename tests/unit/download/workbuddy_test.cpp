// Checking the WorkBuddy update answer, in the order that decides the message.
#include <gtest/gtest.h>

#include "download/hosts.h"
#include "download/messages.h"
#include "download/workbuddy.h"

namespace rz::download {
namespace {

const std::string FAKE_SHA256(64, 'c');
const std::string INSTALLER_URL_PREFIX =
    "https://" + std::string(WORKBUDDY_DOWNLOAD_HOST) + "/workbuddy/saas/win32-x64-user/WorkBuddy-win32-x64-user-";

std::string reply(const std::string& version, const std::string& url, const std::optional<std::string>& hash,
                  const std::string& extra = "") {
  std::string body = "{" + extra + R"("version":")" + version + R"(","url":")" + url + "\"";
  if (hash) body += R"(,"sha256hash":")" + *hash + "\"";
  return body + "}";
}

TEST(WorkbuddyRelease, Answers) {
  struct Case {
    std::string body;
    std::string answer;  // the URL, or the message
  };
  const std::vector<Case> cases = {
      {reply("4.2.1", INSTALLER_URL_PREFIX + "4.2.1.exe", FAKE_SHA256), INSTALLER_URL_PREFIX + "4.2.1.exe"},
      {reply("4.2.1", INSTALLER_URL_PREFIX + "4.2.1-1203.exe", FAKE_SHA256), INSTALLER_URL_PREFIX + "4.2.1-1203.exe"},
      {reply("4.2.1", INSTALLER_URL_PREFIX + "4.2.1.exe?sign=1", FAKE_SHA256, R"("notes":"x","size":3,)"),
       INSTALLER_URL_PREFIX + "4.2.1.exe?sign=1"},
      {reply("4.2", INSTALLER_URL_PREFIX + "4.2.1.exe", FAKE_SHA256), WORKBUDDY_RELEASE_FAILED},
      {reply("4.02.1", INSTALLER_URL_PREFIX + "4.2.1.exe", FAKE_SHA256), WORKBUDDY_RELEASE_FAILED},
      {reply("4..1", INSTALLER_URL_PREFIX + "4..1.exe", FAKE_SHA256), WORKBUDDY_RELEASE_FAILED},
      {reply("4.2.", INSTALLER_URL_PREFIX + "4.2..exe", FAKE_SHA256), WORKBUDDY_RELEASE_FAILED},
      {reply("99999999999", INSTALLER_URL_PREFIX + "99999999999.exe", FAKE_SHA256), WORKBUDDY_RELEASE_FAILED},
      {reply("+4.2.1", INSTALLER_URL_PREFIX + "+4.2.1.exe", FAKE_SHA256),
       NOT_OFFICIAL_SOURCE},  // "+" is not a file version character
      {reply("4.2.1", INSTALLER_URL_PREFIX + "4.2.1.exe", std::nullopt), SHA256_FAILED},
      {reply("4.2.1", INSTALLER_URL_PREFIX + "4.2.1.exe", FAKE_SHA256.substr(1)), SHA256_FAILED},
      {reply("4.2.1", "https://example.com/workbuddy/saas/win32-x64-user/WorkBuddy-win32-x64-user-4.2.1.exe",
             std::nullopt),
       SHA256_FAILED},
      {reply("4.2.1", "https://example.com/workbuddy/saas/win32-x64-user/WorkBuddy-win32-x64-user-4.2.1.exe",
             FAKE_SHA256),
       NOT_OFFICIAL_SOURCE},
      {reply("4.2.1", INSTALLER_URL_PREFIX + "4.2.1.msi", FAKE_SHA256), NOT_OFFICIAL_SOURCE},
      {reply("4.2.1",
             "https://" + std::string(WORKBUDDY_DOWNLOAD_HOST) +
                 "/WorkBuddy/saas/win32-x64-user/WorkBuddy-win32-x64-user-4.2.1.exe",
             FAKE_SHA256),
       NOT_OFFICIAL_SOURCE},
      {reply("4.2.1",
             "https://" + std::string(WORKBUDDY_DOWNLOAD_HOST) +
                 "/workbuddy/saas/darwin-x64/WorkBuddy-darwin-x64-4.2.1.exe",
             FAKE_SHA256),
       NOT_OFFICIAL_SOURCE},
      {reply("4.2.1", "not a url", FAKE_SHA256), NOT_OFFICIAL_SOURCE},
      {R"({"version":"4.2.1","version":"4.2.1","url":")" + INSTALLER_URL_PREFIX + R"(4.2.1.exe","sha256hash":")" +
           FAKE_SHA256 + "\"}",
       WORKBUDDY_RELEASE_FAILED},
      {R"({"version":4,"url":")" + INSTALLER_URL_PREFIX + R"(4.2.1.exe","sha256hash":")" + FAKE_SHA256 + "\"}",
       WORKBUDDY_RELEASE_FAILED},
      {R"({"url":")" + INSTALLER_URL_PREFIX + R"(4.2.1.exe","sha256hash":")" + FAKE_SHA256 + "\"}",
       WORKBUDDY_RELEASE_FAILED},
      {"[]", WORKBUDDY_RELEASE_FAILED},
  };
  for (const auto& c : cases) {
    auto got = workbuddy_release(c.body, "windows", "x86_64");
    EXPECT_EQ(got ? got->url : got.error(), c.answer) << c.body;
    if (got) {
      EXPECT_EQ(got->sha256, FAKE_SHA256);
    }
  }
}

TEST(WorkbuddyRelease, MacZipBecomesDmgWithoutHash) {
  const std::string url =
      "https://" + std::string(WORKBUDDY_DOWNLOAD_HOST) + "/workbuddy/saas/darwin-arm64/WorkBuddy-darwin-arm64-4.2.1";
  auto got = workbuddy_release(reply("4.2.1", url + ".zip", std::nullopt), "macos", "aarch64");
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->url, url + ".dmg");
  EXPECT_EQ(got->sha256, std::nullopt);
  EXPECT_EQ(workbuddy_release(reply("4.2.1", url + ".dmg", std::nullopt), "macos", "aarch64").error(), SHA256_FAILED);
}

}  // namespace
}  // namespace rz::download
