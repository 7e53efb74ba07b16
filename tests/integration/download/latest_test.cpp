// The npm road of the latest-version query against a local registry.
#include <gtest/gtest.h>

#include <mutex>

#include "core/http.h"
#include "download/latest.h"
#include "support/https_server.h"

namespace rz::download {
namespace {

// One local server plays both npm hosts, and its single answer is swapped before each query. The
// table covers what makes an answer acceptable; the calls after it cover the mirror and the
// answers that need no network.
TEST(LatestNpm, OnlyAStrictReleaseAnswerIsTaken) {
  std::mutex mutex;
  // Shared between the test and the server's handler, hence the mutex. Both are declared before
  // the server, so they outlive it.
  test::Reply next = test::Reply::text(200, "{}");
  test::HttpsServer registry(
      [&](const test::HttpRequest&) {
        std::lock_guard lock(mutex);
        return next;
      },
      {.names = {"registry.npmjs.org", "registry.npmmirror.com"}});
  // These settings are global to the process: they send both host names to the local server and
  // trust its certificate. The empty settings at the end undo this for later tests.
  http::set_settings(
      {registry.connect_to({"registry.npmjs.org:443", "registry.npmmirror.com:443"}), registry.ca_file()});

  catalog::App app;
  app.id = catalog::AppId("codex");
  app.kind = catalog::Kind::Cli;
  app.package = "@openai/codex";
  struct Case {
    int status;
    std::string body;
    Result<std::string> expected;
  };
  const Result<std::string> refused = fail(LATEST_FAILED_MESSAGE);
  // A repeated field is tolerated when it is not used ("extra") but refused for "version", where
  // it would be ambiguous. The name must match in case, and the version must be three plain
  // numbers without prefix, suffix or space.
  const std::vector<Case> cases = {
      {200, R"({"name":"@openai/codex","version":"0.46.0","dist":{"x":1}})", std::string("0.46.0")},
      {200, R"({"name":"@openai/codex","version":"0.46.0","extra":1,"extra":2})", std::string("0.46.0")},
      {200, R"({"name":"@openai/codex","version":"0.46.0","version":"0.47.0"})", refused},
      {200, R"({"name":"@openai/Codex","version":"0.46.0"})", refused},
      {200, R"({"name":"@openai/codex","version":"0.46.0-beta.1"})", refused},
      {200, R"({"name":"@openai/codex","version":"0.46.0+b1"})", refused},
      {200, R"({"name":"@openai/codex","version":"v0.46.0"})", refused},
      {200, R"({"name":"@openai/codex","version":" 0.46.0"})", refused},
      {200, R"({"name":"@openai/codex"})", refused},
      {404, R"({"error":"Not found"})", refused},
      {200, "not json", refused},
  };
  for (const auto& c : cases) {
    {
      std::lock_guard lock(mutex);
      next = test::Reply::text(c.status, c.body);
    }
    EXPECT_EQ(query_latest_version(app, false), c.expected) << c.body;
  }
  {
    std::lock_guard lock(mutex);
    next = test::Reply::text(200, R"({"name":"@openai/codex","version":"1.2.3"})");
  }
  EXPECT_EQ(query_latest_version(app, true), Result<std::string>(std::string("1.2.3")));
  auto requests = registry.requests();
  ASSERT_FALSE(requests.empty());
  // The scoped package name goes into the path with its slash unescaped.
  EXPECT_EQ(requests.front().target, "/@openai/codex/latest");
  // The last request belongs to the query made with true, so it shows that this flag selects the
  // mirror.
  EXPECT_EQ(requests.back().header("host"), std::optional<std::string>("registry.npmmirror.com"));

  // A catalog version is answered as written, without asking anyone.
  auto before = registry.requests().size();
  // Deliberately no valid version: the strict check applies to registry answers and not to the
  // catalog's own value.
  app.version = "not-a-semver";
  EXPECT_EQ(query_latest_version(app, false), Result<std::string>(std::string("not-a-semver")));
  app.version.reset();
  app.package.reset();
  app.kind = catalog::Kind::Desktop;
  EXPECT_EQ(query_latest_version(app, false), fail(DESKTOP_UPDATES_MESSAGE));
  // Covers both calls above: neither the catalog version nor the desktop refusal may cause a
  // request.
  EXPECT_EQ(registry.requests().size(), before);
  http::set_settings({});
}

}  // namespace
}  // namespace rz::download
