// Signing in, configuring Claude Code with a key and a custom address, and signing out, all by
// hand in the real window: WebKitWebDriver types and clicks, the account service is a local
// HTTPS server reached through RAZOZUZ_CONNECT_TO, the home and the keyring are throwaway ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "core/base64.h"
#include "core/json.h"
#include "support/https_server.h"
#include "support/keyring.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "webdriver.h"

namespace rz::test {
namespace {

namespace fs = std::filesystem;

// The settings file Claude Code had before, without "env": every byte of it must survive.
constexpr const char* PREVIOUS_SETTINGS =
    "{\n"
    "  \"theme\":   \"dark\",\n"
    "  \"permissions\": {\n"
    "    \"allow\": [ \"Bash(ls:*)\" ]\n"
    "  }\n"
    "}\n";

constexpr std::string_view JSON_SPACE = " \t\r\n";

// `after` is `before` with one run of bytes put in somewhere: answers that run, or nothing when
// any byte of `before` is missing or changed.
std::optional<std::string> inserted_run(std::string_view before, std::string_view after) {
  if (after.size() < before.size()) return std::nullopt;
  size_t prefix = 0;
  while (prefix < before.size() && before[prefix] == after[prefix]) ++prefix;
  size_t suffix = 0;
  while (prefix + suffix < before.size() && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  if (prefix + suffix != before.size()) return std::nullopt;
  return std::string(after.substr(prefix, after.size() - before.size()));
}

// The object or array that opens at `at` in `text`, up to its closing bracket (brackets inside
// strings do not count); empty when it does not open there or never closes.
std::string_view json_container_at(std::string_view text, size_t at) {
  if (at >= text.size() || (text[at] != '{' && text[at] != '[')) return {};
  int depth = 0;
  bool in_string = false;
  for (size_t i = at; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return text.substr(at, i - at + 1);
    }
  }
  return {};
}

// Checks that `settings` is `previous` with only an "env" member added, holding `env` (compact,
// in member order): every byte of `previous` is kept, and what was put in is that member with
// one separating comma and white space.
void expect_only_env_added(const std::string& previous, const std::string& settings, const std::string& env) {
  auto run = inserted_run(previous, settings);
  ASSERT_TRUE(run) << settings;
  size_t key = run->find("\"env\"");
  ASSERT_NE(key, std::string::npos) << *run;
  size_t colon = run->find_first_not_of(JSON_SPACE, key + 5);
  ASSERT_TRUE(colon != std::string::npos && (*run)[colon] == ':') << *run;
  size_t open = run->find_first_not_of(JSON_SPACE, colon + 1);
  std::string_view value = json_container_at(*run, open == std::string::npos ? run->size() : open);
  ASSERT_FALSE(value.empty()) << *run;
  std::string separator = run->substr(0, key) + run->substr(open + value.size());
  std::erase_if(separator, [](char c) { return JSON_SPACE.find(c) != std::string_view::npos; });
  EXPECT_EQ(separator, ",") << *run;
  auto written = nlohmann::ordered_json::parse(std::string(value), nullptr, false);
  EXPECT_EQ(written.dump(), env) << value;
}

Reply json_reply(int status, std::string body) {
  return Reply::text(status, std::move(body), {{"Content-Type", "application/json"}});
}

Reply account_service(const HttpRequest& r) {
  const std::string call = r.method + " " + r.target;
  if (call == "POST /api/auth/login") {
    Json body = Json::parse(r.body, nullptr, false);
    if (body.is_object() && body.value("phone", "") == "13800000000" && body.value("password", "") == "secret-pw") {
      return json_reply(200, R"({"token":"tok-e2e","user":{"id":7,"nickname":"阿明"}})");
    }
    return json_reply(401, "{}");
  }
  if (call == "GET /api/user") {
    if (r.header("authorization") != "Bearer tok-e2e") return json_reply(401, "{}");
    return json_reply(200, R"({"user":{"id":7,"nickname":"阿明"}})");
  }
  if (call == "POST /api/logout") return Reply::text(204, "");
  return Reply::text(404, "unscripted");
}

class AccountWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    if (::access("/usr/bin/dbus-run-session", X_OK) != 0 || ::access("/usr/bin/gnome-keyring-daemon", X_OK) != 0) {
      GTEST_SKIP() << "no D-Bus session or gnome-keyring here";
    }
  }

  // The program with a throwaway home holding a stand-in `claude` on PATH, the account
  // service on the local server, and `args` after the automation flag.
  void start(const std::vector<std::string>& args = {}) {
    fs::path home = temp_.path() / "home";
    fs::path run_dir = temp_.path() / "run";
    fs::path bin = temp_.path() / "bin";
    fs::create_directories(home / ".cache");
    fs::create_directories(run_dir);
    fs::create_directories(bin);
    ::chmod(run_dir.c_str(), 0700);
    std::ofstream(bin / "claude") << "#!/bin/sh\necho '2.0.14 (Claude Code)'\n";
    fs::permissions(bin / "claude", fs::perms::owner_all);

    auto env = server_.environment({"www.razozuz.com:443", "api.razozuz.com:443", "ent.razozuz.com:443"});
    env["HOME"] = home.string();
    env["XDG_RUNTIME_DIR"] = run_dir.string();
    env["XDG_DATA_HOME"] = (home / ".local/share").string();
    env["XDG_CONFIG_HOME"] = (home / ".config").string();
    env["XDG_CACHE_HOME"] = (home / ".cache").string();
    env["CLAUDE_CONFIG_DIR"] = "";
    env["CODEX_HOME"] = "";
    const char* path = std::getenv("PATH");
    env["PATH"] = bin.string() + ":" + (path ? path : "/usr/bin:/bin");
    env["MESA_SHADER_CACHE_DISABLE"] = "true";
    home_ = home;
    std::vector<std::string> program_args{"--automation"};
    program_args.insert(program_args.end(), args.begin(), args.end());
    session_ = std::make_unique<WebDriverSession>(environment_with(env), program_args);
    ASSERT_TRUE(session_->started()) << session_->failure();
  }

  // Waits in the page until `condition` (a JS expression) gives a value that is not null or
  // false, and answers it.
  Json wait_for(const std::string& condition, int rounds = 300) {
    return session_->run_async(
        "var n = 0; (function wait() {"
        "  var v = null; try { v = (" +
        condition +
        "); } catch (e) {}"
        "  if ((v !== null && v !== false && v !== undefined) || n++ > " +
        std::to_string(rounds) +
        ") done(v === undefined ? null : v);"
        "  else setTimeout(wait, 50);"
        "})();");
  }
  Json text_of(const std::string& css) {
    return wait_for("document.querySelector(" + Json(css).dump() + ") && document.querySelector(" + Json(css).dump() +
                    ").textContent");
  }
  std::string element(const std::string& css) {
    EXPECT_NE(wait_for("document.querySelector(" + Json(css).dump() + ") !== null"), false) << css;
    Json found = session_->post("/element", {{"using", "css selector"}, {"value", css}});
    if (!found.is_object() || found.empty()) return {};
    return found.begin().value().get<std::string>();
  }
  void click(const std::string& css) {
    std::string id = element(css);
    ASSERT_FALSE(id.empty()) << css;
    session_->post("/element/" + id + "/click", Json::object());
  }
  void type(const std::string& css, const std::string& text) {
    std::string id = element(css);
    ASSERT_FALSE(id.empty()) << css;
    session_->post("/element/" + id + "/value", {{"text", text}});
  }
  // Clicks the button of the open dialog (or the page) whose text is `label`.
  void press(const std::string& label, const std::string& scope = "dialog[open]") {
    Json marked = session_->run_async(
        "var scope = document.querySelector(" + Json(scope).dump() +
        ");"
        "var all = scope ? [...scope.querySelectorAll('button')] : [];"
        "all.forEach(function (b) { b.removeAttribute('data-e2e'); });"
        "var label = " +
        Json(label).dump() +
        ";"
        "var hit = all.find(function (b) {"
        "  var first = b.querySelector('span');"
        "  return !b.disabled && (b.textContent.trim() === label || b.getAttribute('aria-label') === label ||"
        "    (first !== null && first.textContent === label));"
        "});"
        "if (hit) hit.setAttribute('data-e2e', 'target');"
        "done(Boolean(hit));");
    ASSERT_EQ(marked, true) << label;
    click(scope + " button[data-e2e='target']");
  }
  void screenshot(const std::string& name) {
    // The page has painted what it shows now.
    session_->run_async(
        "requestAnimationFrame(function () { requestAnimationFrame(function () {"
        "  setTimeout(function () { done(true); }, 150); }); });");
    Json shot = session_->get("/screenshot");
    ASSERT_TRUE(shot.is_string());
    auto png = base64_decode(shot.get<std::string>());
    ASSERT_TRUE(png);
    fs::path artefacts = build_dir() / "test-artefacts";
    fs::create_directories(artefacts);
    std::ofstream(artefacts / name, std::ios::binary) << *png;
  }
  Json toast() { return text_of(".toast span"); }
  Json wait_toast(const std::string& text) {
    return wait_for(
        "(function () { var t = document.querySelector('.toast span');"
        " return t && t.textContent === " +
        Json(text).dump() + " ? t.textContent : null; })()");
  }

  TempDir temp_;
  HttpsServer server_{account_service,
                      {.tls = true, .names = {"www.razozuz.com", "api.razozuz.com", "ent.razozuz.com"}}};
  fs::path home_;
  std::unique_ptr<WebDriverSession> session_;
};

TEST_F(AccountWindow, SignInConfigureClaudeWithAKeyAndACustomAddressAndSignOut) {
  // The window test runs in a keyring of its own.
  if (!in_private_keyring()) return;
  ASSERT_NO_FATAL_FAILURE(start());
  fs::create_directories(home_ / ".claude");
  std::ofstream(home_ / ".claude" / "settings.json", std::ios::binary) << PREVIOUS_SETTINGS;

  EXPECT_EQ(wait_for("document.querySelector('article[data-app=\"claude\"] .state') &&"
                     " document.querySelector('article[data-app=\"claude\"] .state').textContent === 'v2.0.14'"),
            true);

  // Sign in from the sidebar's profile button.
  click("button.profile");
  EXPECT_EQ(text_of("dialog[open] h2"), "登录 Razozuz");
  type("dialog[open] input[type='tel']", "13800000000");
  type("dialog[open] input[type='password']", "secret-pw");
  press("登录 Razozuz");
  EXPECT_EQ(wait_toast("登录成功"), "登录成功");
  EXPECT_EQ(wait_for("document.querySelector('.profile').textContent === '阿明'"), true);

  click("button.profile");
  EXPECT_EQ(text_of("dialog[open] h2"), "我的账号");
  ASSERT_NO_FATAL_FAILURE(screenshot("window-account.png"));
  press("关闭");

  // Configure Claude Code: the account tab first (signed in), then the key tab.
  press("一键配置", "article[data-app='claude']");
  EXPECT_EQ(text_of("dialog[open] h2"), "Claude Code 配置");
  EXPECT_EQ(text_of("dialog[open] .callout"), "阿明 使用 Razozuz 账号为 Claude Code 配置密钥，无需手动创建。");
  ASSERT_NO_FATAL_FAILURE(screenshot("window-configure-account.png"));
  press("我有 API Key");
  press("更改");
  press("自定义");
  type("dialog[open] input[aria-label='API Key']", "sk-e2e-key");
  type("dialog[open] input[aria-label='Base URL']", "https://llm.example.test/anthropic/");
  EXPECT_EQ(text_of("dialog[open] .service-address small"), "自定义");
  ASSERT_NO_FATAL_FAILURE(screenshot("window-configure-key.png"));
  press("一键配置");
  Json saved = wait_for(
      "(function () { var t = document.querySelector('.toast span');"
      " return !document.querySelector('dialog') && t ? t.textContent : null; })()");
  ASSERT_TRUE(saved.is_string()) << saved.dump() << " alert: " << text_of("dialog[open] [role=alert]").dump();

  // On disk: the new address and key in "env", every other byte of the old file kept.
  ASSERT_NO_FATAL_FAILURE(expect_only_env_added(
      PREVIOUS_SETTINGS, read_file(home_ / ".claude" / "settings.json"),
      R"({"ANTHROPIC_BASE_URL":"https://llm.example.test/anthropic","ANTHROPIC_AUTH_TOKEN":"sk-e2e-key"})"));
  EXPECT_EQ(wait_for("document.querySelector('article[data-app=\"claude\"] .site') &&"
                     " document.querySelector('article[data-app=\"claude\"] .site').textContent"),
            "自定义 URL");

  // The updates and settings pages as the user sees them.
  press("更新管理", "aside");
  EXPECT_EQ(text_of(".content h1"), "更新管理");
  EXPECT_NE(wait_for("(function () { var s = document.querySelector('[data-app=\"self\"] small');"
                     " return s && !/正在检查更新$/.test(s.textContent); })()"),
            false);
  ASSERT_NO_FATAL_FAILURE(screenshot("window-updates.png"));
  press("设置", "aside");
  EXPECT_EQ(text_of(".content h1"), "设置");
  ASSERT_NO_FATAL_FAILURE(screenshot("window-settings.png"));

  // The workspace controls at the end of the list switch the native workspace setting. The
  // configure toast is dismissed first, so the screenshot shows the row it would cover.
  session_->run_async("var b = document.querySelector('.toast button'); if (b) b.click(); done(true);");
  EXPECT_EQ(wait_for("document.querySelector('.toast') === null"), true);
  click("details.advanced summary");
  const std::string toggle = "details.advanced[open] button[role='switch'][aria-label='工作区自动整理']";
  Json before = wait_for("document.querySelector(" + Json(toggle).dump() +
                         ") &&"
                         " document.querySelector(" +
                         Json(toggle).dump() + ").getAttribute('aria-checked')");
  ASSERT_TRUE(before == "true" || before == "false") << before.dump();
  ASSERT_NO_FATAL_FAILURE(screenshot("window-settings-advanced.png"));
  click(toggle);
  const std::string after = before == "true" ? "false" : "true";
  EXPECT_EQ(wait_for("(function () { var b = document.querySelector(" + Json(toggle).dump() +
                     ");"
                     " return b && !b.disabled && b.getAttribute('aria-checked') === " +
                     Json(after).dump() + "; })()"),
            true)
      << " alert: "
      << wait_for(
             "document.querySelector('details.advanced [role=alert]') &&"
             " document.querySelector('details.advanced [role=alert]').textContent",
             1)
             .dump();
  Json asked = session_->run_async(
      "window.__RAZOZUZ__.invoke('workspace_info', {}).then("
      "  function (a) { done(a && a.enabled); }, function (e) { done(String(e)); });");
  EXPECT_EQ(asked, after == "true") << asked.dump();

  // Sign out.
  press("管理账号", ".content");
  press("退出登录");
  EXPECT_EQ(wait_toast("已退出登录"), "已退出登录");
  EXPECT_EQ(wait_for("document.querySelector('.profile').textContent === '登录 Razozuz'"), true);

  std::vector<std::string> calls;
  for (const auto& r : server_.requests()) {
    if (r.target.starts_with("/api/")) calls.push_back(r.method + " " + r.target);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"POST /api/auth/login", "POST /api/logout"}));
}

TEST_F(AccountWindow, AStartPresetWithAKeyOpensTheKeyTabWithTheKey) {
  // The window test runs in a keyring of its own.
  if (!in_private_keyring()) return;
  ASSERT_NO_FATAL_FAILURE(start({"razozuz://preset?mode=ent&apiKey=sk-test"}));
  EXPECT_EQ(wait_toast("默认配置方式已设为按量站，已临时导入 API Key"), "默认配置方式已设为按量站，已临时导入 API Key");
  EXPECT_EQ(wait_for("document.querySelector('article[data-app=\"claude\"] .state') &&"
                     " document.querySelector('article[data-app=\"claude\"] .state').textContent === 'v2.0.14'"),
            true);
  press("一键配置", "article[data-app='claude']");
  EXPECT_EQ(text_of("dialog[open] h2"), "Claude Code 配置");
  EXPECT_EQ(wait_for("document.querySelector('dialog[open] [role=tab][aria-selected=true]').textContent"),
            "我有 API Key");
  EXPECT_EQ(wait_for("document.querySelector('dialog[open] input[aria-label=\"API Key\"]').value"), "sk-test");
  EXPECT_EQ(text_of("dialog[open] .service-address small"), "按量版 · ent.razozuz.com");
}

}  // namespace
}  // namespace rz::test
