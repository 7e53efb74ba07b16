// The WorkBuddy update query against a local server standing in for the vendor's host.
#include <gtest/gtest.h>

#include "core/http.h"
#include "desktop/branch.h"
#include "download/hosts.h"
#include "download/messages.h"
#include "support/https_server.h"

namespace rz::desktop {
namespace {

using test::HttpRequest;
using test::HttpsServer;
using test::Reply;

const std::string FAKE_SHA256(64, 'a');
const std::string DOWNLOAD_URL = "https://" + std::string(download::WORKBUDDY_DOWNLOAD_HOST) +
                                 "/workbuddy/saas/win32-x64-user/WorkBuddy-win32-x64-user-4.2.1.exe";
const std::string RELEASE_BODY =
    R"({"version":"4.2.1","url":")" + DOWNLOAD_URL + R"(","sha256hash":")" + FAKE_SHA256 + "\"}";

// A body of exactly `size` bytes: the release record, padded with white space inside the object.
std::string body_of_size(std::size_t size) {
  std::string body = RELEASE_BODY;
  body.insert(1, std::string(size - body.size(), ' '));
  return body;
}

TEST(FetchWorkBuddyRelease, AnswersAndFailures) {
  Reply reply = Reply::text(200, RELEASE_BODY);
  HttpsServer server([&](const HttpRequest&) { return reply; },
                     {.names = {std::string(download::WORKBUDDY_UPDATE_HOST)}});
  http::set_settings(server.settings({std::string(download::WORKBUDDY_UPDATE_HOST) + ":443"}));

  auto source = fetch_workbuddy_release("windows", "x86_64");
  ASSERT_TRUE(source) << source.error();
  EXPECT_EQ(source->url, DOWNLOAD_URL);
  EXPECT_EQ(source->sha256, FAKE_SHA256);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/v2/update?platform=workbuddy-win32-x64-user");
  EXPECT_EQ(fetch_workbuddy_release("macos", "aarch64").has_value(), false);  // a macOS answer would name a .dmg
  EXPECT_EQ(server.requests().back().target, "/v2/update?platform=workbuddy-darwin-arm64");

  struct Case {
    const char* what;
    Reply reply;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"exactly 65,536 bytes", Reply::text(200, body_of_size(65536)), true},
      {"65,537 bytes", Reply::text(200, body_of_size(65537)), false},
      {"a redirect is not followed",
       Reply::redirect(302, "https://" + std::string(download::WORKBUDDY_UPDATE_HOST) + "/x"), false},
      {"201", Reply::text(201, RELEASE_BODY), false},
      {"500", Reply::text(500, RELEASE_BODY), false},
  };
  for (const auto& c : cases) {
    reply = c.reply;
    auto answer = fetch_workbuddy_release("windows", "x86_64");
    EXPECT_EQ(answer.has_value(), c.ok) << c.what << ": " << (answer ? "" : answer.error());
    if (!answer && !c.ok) {
      EXPECT_EQ(answer.error(), download::WORKBUDDY_RELEASE_FAILED) << c.what;
    }
  }
  // An unusable record keeps the message of the release check.
  reply =
      Reply::text(200, R"({"version":"4.2.1","url":"https://example.com/x.exe","sha256hash":")" + FAKE_SHA256 + "\"}");
  EXPECT_EQ(fetch_workbuddy_release("windows", "x86_64").error(), download::NOT_OFFICIAL_SOURCE);
  // Linux has no WorkBuddy installer at all: nothing is asked.
  auto before = server.requests().size();
  EXPECT_EQ(fetch_workbuddy_release("linux", "x86_64").error(), download::NO_INSTALLER_FOR_PLATFORM);
  EXPECT_EQ(server.requests().size(), before);
  http::set_settings({});
}

}  // namespace
}  // namespace rz::desktop
