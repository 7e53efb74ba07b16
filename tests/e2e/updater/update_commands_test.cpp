// check_update and update_self through the headless harness, against a local HTTPS server that
// stands in for the release host. razozuz-invoke-signed is the harness built with the test
// release key (tests/data/updater/test.pub); the plain razozuz-invoke is a default build.
#include <gtest/gtest.h>

#include <mutex>

#include "core/base64.h"
#include "core/json.h"
#include "support/app_fixture.h"
#include "support/https_server.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::test {
namespace {

const std::string RELEASES_URL = "https://releases.razozuz.com/desktop/releases";
// The request target the server sees: the path part of RELEASES_URL plus the version folder. It
// must stay in step with the package URLs the tests put in their manifests, or answer() replies
// 404 and the download cases end in the download error.
const std::string PACKAGE_PATH = "/desktop/releases/0.2.0/razozuz-0.2.0-linux-x86_64.tar.xz";

std::string fixture(const std::string& name) {
  return read_file(std::filesystem::path(RAZOZUZ_TESTDATA_DIR) / "updater" / name);
}

std::filesystem::path signed_invoke() { return build_dir() / "tests" / "razozuz-invoke-signed"; }

// `percent` is spliced in without quotes, so "null" becomes a JSON null and "100.0" a number. The
// result is compared as exact text, so member order and number format count too.
std::string progress(const char* stage, const char* percent = "null") {
  return std::string(R"({"event":"download-progress","payload":{"id":"self","percent":)") + percent +
         R"(,"phase":null,"stage":")" + stage + "\"}}";
}
const std::string CONFIRMING_PROGRESS = progress("正在确认更新版本");
const std::string INSTALLING_PROGRESS = progress("正在校验并安装");

std::string error_line(const std::string& message) { return R"({"error":")" + message + "\"}"; }

// A manifest: the version, and the linux-x86_64 entry unless `platform` says otherwise.
std::string manifest(const std::string& version, const std::string& url, const std::string& signature,
                     const std::string& platform = "linux-x86_64", const Json& notes = "修复了若干问题") {
  // The windows-x86_64 entry is there whatever `platform` says. With "linux-aarch64" the document
  // therefore still lists two platforms, and the refusal comes from the missing linux-x86_64
  // entry, not from an empty list.
  Json doc = {{"version", version},
              {"notes", notes},
              {"pub_date", "2026-12-31T00:00:00Z"},
              {"platforms",
               {{platform, {{"url", url}, {"signature", signature}}},
                {"windows-x86_64", {{"url", RELEASES_URL + "/0.2.0/razozuz.zip"}, {"signature", signature}}}}}};
  return doc.dump();
}

// The release host: answers the manifest and the package from what the test sets.
class ReleaseHost {
 public:
  // The handler captures `this`, so the host has to stay at one address for as long as the server
  // runs.
  ReleaseHost()
      : server_([this](const HttpRequest& req) { return answer(req); }, {.names = {"releases.razozuz.com"}}) {}

  // The lock pairs with the one in answer(), which the server calls while the test is blocked in
  // run(). A test may change the manifest between two runs without restarting the server.
  void set_manifest(std::string body) {
    std::lock_guard lock(mutex_);
    manifest_ = std::move(body);
  }
  void set_package(Reply reply) {
    std::lock_guard lock(mutex_);
    package_ = std::move(reply);
  }
  std::map<std::string, std::string> env(const TempDir& home) const {
    // The server's variables are laid over those of the home, so on a shared name the server's
    // value wins.
    auto env = home_env(home.path());
    for (const auto& [k, v] : server_.environment({"releases.razozuz.com:443"})) env[k] = v;
    return env;
  }
  // Tests use this list to prove what was not asked for: an empty list means no request came in,
  // and a list of latest.json alone means the package was left untouched.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.target);
    return out;
  }
  HttpsServer& server() { return server_; }

 private:
  // Targets are matched whole, so a path with a query string or another version folder falls
  // through to the 404.
  Reply answer(const HttpRequest& req) {
    std::lock_guard lock(mutex_);
    if (req.target == "/desktop/releases/latest.json") {
      return Reply::text(200, manifest_, {{"Content-Type", "application/json"}});
    }
    if (req.target == PACKAGE_PATH) return package_;
    return Reply::text(404, "not found");
  }
  std::mutex mutex_;
  std::string manifest_;
  // Until a test sets a package, asking for one gives a 404.
  Reply package_ = Reply::text(404, "");
  // Declared last on purpose: members are built in order and destroyed in reverse, so the mutex
  // and both answers exist before the server can call answer() and outlive it at the end.
  HttpsServer server_;
};

// Writes one JSON object per line, the form the harness reads with --script. `args` must already
// be JSON text: {"check_update", "{}"} becomes {"cmd":"check_update","args":{}}.
std::string script(TempDir& home, const std::vector<std::pair<std::string, std::string>>& calls) {
  std::string text;
  for (const auto& [cmd, args] : calls) text += R"({"cmd":")" + cmd + R"(","args":)" + args + "}\n";
  return home.write("calls.jsonl", text).string();
}

// No manifest is set because none may be fetched. update_self still sends its first event before
// it refuses, so three lines come out for two calls.
TEST(UpdateCommands, DefaultBuildHasNoUpdateChannel) {
  TempDir home;
  ReleaseHost host;
  auto result = run(invoke_path(),
                    {"--script", script(home, {{"check_update", "{}"}, {"update_self", R"({"version":"0.2.0"})"}})},
                    host.env(home));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.lines(), (std::vector<std::string>{R"({"ok":{"enabled":false}})", CONFIRMING_PROGRESS,
                                                      error_line("该构建未配置签名更新渠道。")}));
  EXPECT_TRUE(host.targets().empty());
}

TEST(UpdateCommands, CheckAnswersInBothCommands) {
  const std::string sig = base64_encode(fixture("prehashed.minisig"));
  const std::string pkg = RELEASES_URL + "/0.2.0/razozuz-0.2.0-linux-x86_64.tar.xz";
  struct Case {
    const char* name;
    std::string manifest;
    std::string check;   // the check_update line
    std::string update;  // the update_self {"version":"0.2.0"} line after the first event
  };
  // Expected when the manifest offers nothing newer than the running 0.1.15: the 0.2.0 the caller
  // names is then not the version on offer.
  const std::string changed = error_line("更新版本已变化，请重新检查。");
  // Covers URLs that look close to the base. "releases-x" begins with the same text as
  // RELEASES_URL but is a sibling folder, and "releases/../private" resolves to /desktop/private.
  // The signature " \n" is only white space and counts as empty.
  const std::string bad_package = error_line("Razozuz 更新包地址或签名无效。");
  const std::string no_package = error_line("暂无适用于当前系统架构的更新包。");
  const std::string check_failed = error_line("无法检查 Razozuz 更新，请稍后重试。");
  // The version rows need semantic ordering. Compared as text, "0.1.9" would sort after "0.1.15"
  // and pass for an update; by number 9 is less than 15. 0.1.15-rc.1 comes before 0.1.15, so it is
  // no update either.
  const std::vector<Case> cases = {
      {"a newer release", manifest("0.2.0", pkg, sig),
       R"({"ok":{"enabled":true,"version":"0.2.0","notes":"修复了若干问题"}})", ""},
      {"a newer release without notes", manifest("0.2.0", pkg, sig, "linux-x86_64", nullptr),
       R"({"ok":{"enabled":true,"version":"0.2.0","notes":null}})", ""},
      {"the running version", manifest("0.1.15", pkg, sig), R"({"ok":{"enabled":true}})", changed},
      {"an older version", manifest("0.1.9", pkg, sig), R"({"ok":{"enabled":true}})", changed},
      {"a pre-release of the running version", manifest("0.1.15-rc.1", pkg, sig), R"({"ok":{"enabled":true}})",
       changed},
      {"package on another host", manifest("0.2.0", "https://evil.example/desktop/releases/0.2.0/r.tar.xz", sig),
       bad_package, bad_package},
      {"package beside the base", manifest("0.2.0", "https://releases.razozuz.com/desktop/releases-x/r.tar.xz", sig),
       bad_package, bad_package},
      {"package climbing out of the base",
       manifest("0.2.0", "https://releases.razozuz.com/desktop/releases/../private/r.tar.xz", sig), bad_package,
       bad_package},
      {"package over http", manifest("0.2.0", "http://releases.razozuz.com/desktop/releases/0.2.0/r.tar.xz", sig),
       bad_package, bad_package},
      {"empty signature", manifest("0.2.0", pkg, " \n"), bad_package, bad_package},
      {"no package for this platform", manifest("0.2.0", pkg, sig, "linux-aarch64"), no_package, no_package},
      {"a version that is no semantic version", manifest("v0.2.0", pkg, sig), check_failed, check_failed},
      {"not JSON", "<html>", check_failed, check_failed},
      {"a repeated member", R"({"version":"0.2.0","version":"0.3.0","platforms":{}})", check_failed, check_failed},
  };
  for (const auto& c : cases) {
    TempDir home;
    ReleaseHost host;
    host.set_manifest(c.manifest);
    // A package that must never be asked for by a refused release.
    host.set_package(Reply::text(200, "not the package"));
    auto lines = run(signed_invoke(),
                     {"--script", script(home, {{"check_update", "{}"}, {"update_self", R"({"version":"0.2.0"})"}})},
                     host.env(home))
                     .lines();
    ASSERT_GE(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[0], c.check) << c.name;
    EXPECT_EQ(lines[1], CONFIRMING_PROGRESS) << c.name;
    // An empty `update` marks a release that is accepted. Its download then goes ahead, and the
    // lines that follow are left to DownloadProgressAndFailureKinds.
    if (!c.update.empty()) {
      // Comparing the whole tail, not just its last line, also proves that no download or install
      // event came before the refusal.
      EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), std::vector<std::string>{c.update}) << c.name;
      for (const auto& target : host.targets()) EXPECT_EQ(target, "/desktop/releases/latest.json") << c.name;
    }
  }
}

TEST(UpdateCommands, RedirectsAreFollowedOverHttpsOnly) {
  const std::string sig = base64_encode(fixture("prehashed.minisig"));
  const std::string body = manifest("0.2.0", RELEASES_URL + "/0.2.0/razozuz-0.2.0-linux-x86_64.tar.xz", sig);
  struct Case {
    const char* name;
    std::string location;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"to https", "https://releases.razozuz.com/desktop/releases/stable/latest.json",
       R"({"ok":{"enabled":true,"version":"0.2.0","notes":"修复了若干问题"}})"},
      {"to http", "http://releases.razozuz.com/desktop/releases/stable/latest.json",
       error_line("无法检查 Razozuz 更新，请稍后重试。")},
  };
  for (const auto& c : cases) {
    TempDir home;
    HttpsServer server(
        [&](const HttpRequest& req) {
          // Both cases redirect to the same path, so only the scheme of the location differs
          // between them.
          if (req.target == "/desktop/releases/latest.json") return Reply::redirect(302, c.location);
          if (req.target == "/desktop/releases/stable/latest.json") return Reply::text(200, body);
          return Reply::text(404, "");
        },
        {.names = {"releases.razozuz.com"}});
    auto env = home_env(home.path());
    // Port 80 is routed to the local server as well, so that a followed http link would not go out
    // to the real host.
    for (const auto& [k, v] : server.environment({"releases.razozuz.com:443", "releases.razozuz.com:80"})) env[k] = v;
    auto result = run(signed_invoke(), {"check_update"}, env);
    EXPECT_EQ(result.out, c.answer + "\n") << c.name;
  }
}

TEST(UpdateCommands, AReleasePublishedBetweenCheckAndClickIsNotDownloaded) {
  const std::string sig = base64_encode(fixture("prehashed.minisig"));
  TempDir home;
  ReleaseHost host;
  host.set_manifest(manifest("0.2.0", RELEASES_URL + "/0.2.0/razozuz-0.2.0-linux-x86_64.tar.xz", sig));
  auto check = run(signed_invoke(), {"check_update"}, host.env(home));
  EXPECT_EQ(check.out, R"({"ok":{"enabled":true,"version":"0.2.0","notes":"修复了若干问题"}})"
                       "\n");
  // The manifest moves on to 0.3.0 while the caller still asks for the 0.2.0 it was shown.
  // update_self reads the manifest again and stops at the mismatch, although 0.3.0 is newer than
  // the running version.
  host.set_manifest(manifest("0.3.0", RELEASES_URL + "/0.3.0/razozuz-0.3.0-linux-x86_64.tar.xz", sig));
  auto update = run(signed_invoke(), {"update_self", R"({"version":"0.2.0"})"}, host.env(home));
  EXPECT_EQ(update.lines(),
            (std::vector<std::string>{CONFIRMING_PROGRESS, error_line("更新版本已变化，请重新检查。")}));
  // The host serves both runs, so its list holds one manifest request from each and no package.
  EXPECT_EQ(host.targets(),
            (std::vector<std::string>{"/desktop/releases/latest.json", "/desktop/releases/latest.json"}));
}

TEST(UpdateCommands, DownloadProgressAndFailureKinds) {
  const std::string payload = fixture("payload.bin");
  const std::string prehashed = base64_encode(fixture("prehashed.minisig"));
  const std::string legacy = base64_encode(fixture("legacy.minisig"));
  const std::string pkg = RELEASES_URL + "/0.2.0/razozuz-0.2.0-linux-x86_64.tar.xz";
  std::string tampered = payload;
  // Flips one bit and keeps the length, so the download still reaches 100.0 and the failure comes
  // only after the install event.
  tampered[3] ^= 1;
  Reply no_length = Reply::text(200, payload);
  // With no length announced, the end of the body is marked by closing the connection. The total
  // is unknown, so the expected progress has a null percent.
  no_length.add_content_length = false;
  no_length.close = true;
  // The harness runs from the build folder, not from an installed tree: a package that passes
  // its checks still has nowhere to go, so it ends with the install message too.
  const std::string install_failed = error_line("更新签名验证或安装失败，请稍后重试或前往官网。");
  const std::string download_failed = error_line("Razozuz 更新下载失败，请检查网络后重试。");
  struct Case {
    const char* name;
    std::string signature;
    Reply package;
    // The exact lines after the first event. Left empty where the number of progress events is not
    // fixed, as when the transfer breaks off; then only the last line is compared.
    std::vector<std::string> after_confirming;
  };
  const std::vector<Case> cases = {
      {"with a length",
       prehashed,
       Reply::text(200, payload),
       {progress("下载 Razozuz 更新", "100.0"), INSTALLING_PROGRESS, install_failed}},
      {"without a length", prehashed, no_length, {progress("下载 Razozuz 更新"), INSTALLING_PROGRESS, install_failed}},
      {"legacy signature",
       legacy,
       Reply::text(200, payload),
       {progress("下载 Razozuz 更新", "100.0"), INSTALLING_PROGRESS, install_failed}},
      {"tampered package",
       prehashed,
       Reply::text(200, tampered),
       {progress("下载 Razozuz 更新", "100.0"), INSTALLING_PROGRESS, install_failed}},
      {"package not found", prehashed, Reply::text(404, "gone"), {download_failed}},
      {"package cut short",
       prehashed,
       [&] {
         // The length announces more than is sent before the connection closes.
         Reply r = Reply::text(200, payload, {{"Content-Length", std::to_string(payload.size() + 100)}});
         r.close = true;
         return r;
       }(),
       {}},
  };
  for (const auto& c : cases) {
    TempDir home;
    ReleaseHost host;
    host.set_manifest(manifest("0.2.0", pkg, c.signature));
    host.set_package(c.package);
    // What an update killed half-way left behind goes with the next one.
    home.write("data/cc.razozuz.desktop/updates/package-00ff00ff00ff00ff.tar.xz", "stale");
    auto lines = run(signed_invoke(), {"update_self", R"({"version":"0.2.0"})"}, host.env(home)).lines();
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines[0], CONFIRMING_PROGRESS) << c.name;
    if (c.after_confirming.empty()) {
      EXPECT_EQ(lines.back(), download_failed) << c.name;
    } else {
      EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.after_confirming) << c.name;
    }
    // The downloaded package never stays behind.
    auto updates = home.path() / "data" / "cc.razozuz.desktop" / "updates";
    // is_empty throws if the folder does not exist, so this needs the updates folder to survive
    // the run as well as to be empty. It covers both the stale file written above and the new
    // download.
    EXPECT_TRUE(std::filesystem::is_empty(updates)) << c.name;
    // No compressed transfer is asked for.
    for (const auto& req : host.server().requests()) EXPECT_FALSE(req.header("Accept-Encoding")) << c.name;
  }
}

TEST(UpdateCommands, AJobHoldingThePermitMakesUpdateSelfBusyWithoutAnEvent) {
  AppFixture app;
  {
    // Held only until the inner block ends; the calls after the block rely on its release.
    auto permit = app.handle().jobs().try_take();
    ASSERT_TRUE(permit);
    EXPECT_EQ(app.call("update_self", {{"version", "0.2.0"}}).json, Json("有其他任务正在执行，请稍后再试。").dump());
    // The permit is tried before the first event is sent, so a busy refusal leaves the page's
    // progress untouched.
    EXPECT_TRUE(app.ui.events().empty());
    // The check takes no permit.
    EXPECT_EQ(app.call("check_update").json, R"({"enabled":false})");
  }
  // Given back on every road: the next call runs its body.
  EXPECT_EQ(app.call("update_self", {{"version", "0.2.0"}}).json, Json("该构建未配置签名更新渠道。").dump());
  // The one event comes from the second call, since the busy call added none.
  EXPECT_EQ(app.ui.events().size(), 1u);
  EXPECT_TRUE(app.handle().jobs().try_take());
}

}  // namespace
}  // namespace rz::test
