// The account, configure and model-list commands through the headless harness: real start-up,
// dispatcher and argument reading, the system's credential store (a throwaway keyring here, the
// Credential Manager of the run's throwaway wine prefix on Windows) and the tool's files in a
// temporary home, with the service scripted on a local HTTPS server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "core/crypto.h"
#include "core/json.h"
#include "platform/system_info.h"
#include "support/https_server.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::test {
namespace {

namespace fs = std::filesystem;

bool on_windows() { return platform::os_name() == "windows"; }

bool keyring_reachable() {
  if (on_windows()) return true;
  auto probe = run("/bin/sh", {"-c", "command -v dbus-run-session && command -v gnome-keyring-daemon"});
  return probe.status == 0;
}

Reply json_reply(int status, std::string body) {
  return Reply::text(status, std::move(body), {{"Content-Type", "application/json"}});
}

class AccountCommands : public ::testing::Test {
 protected:
  AccountCommands()
      : server_([this](const HttpRequest& r) { return answer(r); },
                {.tls = true, .names = {"www.razozuz.com", "api.razozuz.com", "ent.razozuz.com"}}) {}

  // Runs the calls in one process under a fresh keyring; one answer line per call.
  std::vector<std::string> calls(const std::vector<std::string>& lines) {
    std::string script;
    for (const auto& line : lines) script += line + "\n";
    auto file = home_.write("calls.jsonl", script);
    auto env = server_.environment({"www.razozuz.com:443", "api.razozuz.com:443", "ent.razozuz.com:443"});
    env.merge(home_env(home_.path()));
    env["CLAUDE_CONFIG_DIR"] = "";
    env["CODEX_HOME"] = "";
    const std::vector<std::string> args = {"--script", file.string()};
    std::vector<std::string> keyring_args = {invoke_path().string()};
    keyring_args.insert(keyring_args.end(), args.begin(), args.end());
    auto result = on_windows() ? run(invoke_path(), args, env)
                               : run(source_dir() / "scripts" / "with-keyring", keyring_args, env);
    EXPECT_EQ(result.status, 0);
    return result.lines();
  }

  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.method + " " + r.target);
    return out;
  }

  Reply answer(const HttpRequest& r) {
    const std::string call = r.method + " " + r.target;
    if (call == "POST /api/auth/login")
      return json_reply(200, R"({"token":"tok-1","user":{"id":7,"nickname":"阿明"}})");
    if (call == "GET /api/user") {
      if (r.header("authorization") != "Bearer tok-1") return json_reply(401, "{}");
      return json_reply(200, R"({"user":{"id":7,"nickname":"阿明"}})");
    }
    if (call == "POST /api/keys") return json_reply(201, R"({"data":{"id":101,"key":"sk-issued-101"}})");
    if (call == "GET /api/keys/101") return Reply::text(200, "{}");
    if (call == "POST /api/logout") return Reply::text(204, "");
    if (call == "GET /openai/v1/models") return json_reply(200, R"({"data":[{"id":"gpt-5"},{"id":"gpt-image-1"}]})");
    if (call == "GET /v1/models") {
      if (r.header("authorization") != "Bearer sk-own") return json_reply(401, "{}");
      return json_reply(200, R"({"data":[{"id":"gpt-5","supported_endpoint_types":["openai"]}]})");
    }
    if (call == "GET /custom/v1/models") {
      return json_reply(200, R"({"data":[{"id":"claude-x","supported_endpoint_types":["anthropic"]},)"
                             R"({"id":"gpt-5","supported_endpoint_types":["openai-response"]}]})");
    }
    return Reply::text(404, "unscripted");
  }

  TempDir home_;
  HttpsServer server_;
};

TEST_F(AccountCommands, SignInConfigureTwiceAndSignOut) {
  if (!keyring_reachable()) GTEST_SKIP() << "no D-Bus session or gnome-keyring here";
  auto answers = calls({
      R"({"cmd":"session"})",
      R"({"cmd":"login","args":{"phone":"+8613800000000","password":"pw"}})",
      R"({"cmd":"login","args":{"phone":"13800000000","password":"pw"}})",
      R"({"cmd":"session"})",
      R"({"cmd":"configure","args":{"id":"claude","site":"razozuz","key":null,"baseUrl":null,"model":null,"confirmed":false}})",
      R"({"cmd":"configure","args":{"id":"claude","site":"razozuz","confirmed":false}})",
      R"({"cmd":"configure","args":{"id":"claude","site":"razozuz","confirmed":true}})",
      R"({"cmd":"configure","args":{"id":"claude","site":"ent","confirmed":false}})",
      R"({"cmd":"razozuz_gpt_models"})",
      R"({"cmd":"check_models","args":{"key":"sk-own"}})",
      R"({"cmd":"check_models","args":{"key":"sk-other","baseUrl":null}})",
      R"({"cmd":"logout"})",
      R"({"cmd":"session"})",
      R"({"cmd":"configure","args":{"id":"claude","site":"razozuz","confirmed":true}})",
  });
  EXPECT_EQ(answers,
            (std::vector<std::string>{
                R"({"ok":null})",
                R"({"error":"请输入正确的手机号和密码。"})",
                R"({"ok":{"id":7,"name":"阿明"}})",
                R"({"ok":{"id":7,"name":"阿明"}})",
                R"({"ok":{"message":"配置已保存，重新打开应用即可生效。"}})",
                // The tool's env is now ours, and saving rebuilds it: confirm first.
                R"({"error":"将清空并重建 env，移除其中的旧凭据、模型映射和其他变量。"})",
                R"({"ok":{"message":"配置已保存，重新打开应用即可生效。"}})",
                R"({"error":"请为所选站点填写 API Key。"})",
                R"({"ok":["gpt-5"]})",
                R"({"ok":{"count":1,"claude":[],"codex":[],"codexCandidates":["gpt-5"],"workbuddy":["gpt-5"]}})",
                R"({"error":"按量版拒绝了此 Key，请检查站点和密钥。"})",
                R"({"ok":true})",
                R"({"ok":null})",
                R"({"error":"登录已失效，请重新登录 Razozuz。"})",
            }));
  // The second configure reused the recorded key: one issue, then one check of it.
  EXPECT_EQ(targets(),
            (std::vector<std::string>{"POST /api/auth/login", "GET /api/user", "GET /api/user", "POST /api/keys",
                                      "GET /api/user", "GET /api/keys/101", "GET /openai/v1/models", "GET /v1/models",
                                      "GET /v1/models", "POST /api/logout"}));
  auto log = server_.requests();
  ASSERT_GE(log.size(), 4u);
  const std::string issue_name = Json::parse(log[3].body).at("name").get<std::string>();
  EXPECT_TRUE(issue_name.starts_with("Razozuz Desktop \xC2\xB7 " + std::string(platform::os_name()) + " "))
      << issue_name;
  EXPECT_TRUE(issue_name.ends_with(" \xC2\xB7 Claude Code")) << issue_name;

  const std::string settings = home_.read(".claude/settings.json");
  EXPECT_NE(settings.find("sk-issued-101"), std::string::npos) << settings;
}

TEST_F(AccountCommands, KeyModeAndTheModelCheckNeedNoSession) {
  if (!keyring_reachable()) GTEST_SKIP() << "no D-Bus session or gnome-keyring here";
  auto answers = calls({
      R"({"cmd":"configure","args":{"id":"codex","site":"ent","key":"sk own","confirmed":true}})",
      R"({"cmd":"configure","args":{"id":"codex","site":"ent","key":"sk-own","baseUrl":null,"model":null,"confirmed":true}})",
      R"({"cmd":"configure","args":{"id":"codex","site":"razozuz","key":null,"baseUrl":"https://x.example","confirmed":true}})",
      R"({"cmd":"check_models","args":{"key":"sk own","baseUrl":"not a url"}})",
      R"({"cmd":"check_models","args":{"key":"sk-own","baseUrl":"https://www.razozuz.com/custom/v1/chat/completions/"}})",
  });
  EXPECT_EQ(answers,
            (std::vector<std::string>{
                R"({"error":"请填写完整的 API Key。"})",
                R"({"ok":{"message":"配置已保存。"}})",
                R"({"error":"请为所选站点填写 API Key。"})",
                R"({"error":"请输入完整的 API Key。"})",
                R"({"ok":{"count":2,"claude":["claude-x"],"codex":["gpt-5"],"codexCandidates":[],"workbuddy":[]}})",
            }));
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /custom/v1/models"}));
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].header("authorization"), "Bearer sk-own");
  EXPECT_NE(home_.read(".codex/auth.json").find("sk-own"), std::string::npos);
}

}  // namespace
}  // namespace rz::test
