// The standard site's GPT list and the keyed model check against scripted services.
#include "account/models.h"

#include "account/messages.h"
#include "service_fixture.h"

namespace rz::account {
namespace {

using test::HttpRequest;
using test::json_reply;
using test::Reply;

class ModelLists : public test::ServiceTest {};

// A list body of exactly `size` bytes.
std::string list_of_size(std::size_t size) {
  // Head and tail take 34 bytes, so a 4 MiB body gets 4194270 bytes of padding. The size must be
  // at least 34, because the unsigned subtraction would wrap below that.
  const std::string head = R"({"data":[{"id":"gpt-5"}],"pad":")";
  const std::string tail = "\"}";
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST_F(ModelLists, GptModelsReadsThePublicListOfTheStandardSite) {
  on("GET /openai/v1/models",
     json_reply(200, R"({"data":[{"id":"gpt-5"},{"id":"gpt-image-1"},{"id":"o3"},{"id":"gpt-5"}]})"));
  auto models = razozuz_gpt_models();
  ASSERT_TRUE(models) << models.error();
  // The duplicate "gpt-5" is listed once, and both the image model and "o3" are left out.
  EXPECT_EQ(models->dump(), R"(["gpt-5"])");
  auto log = requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].header("host"), "api.razozuz.com");
  for (const char* absent : {"authorization", "accept", "content-type"}) EXPECT_FALSE(log[0].header(absent)) << absent;
}

TEST_F(ModelLists, GptModelsFailures) {
  // An empty message marks a case that must succeed, and only then is ids compared.
  struct Case {
    Reply reply;
    std::string message;
    std::string ids = "[]";
  };
  // The size limit is exact: 4194304 bytes pass and one more is refused. The status is judged
  // before the body, so a broken body under a 500 gives the same message as a complete one, while
  // under a 200 it counts as unexpected data.
  const std::vector<Case> cases = {
      {json_reply(200, R"({"data":[]})"), ""},
      {json_reply(200, list_of_size(4 * 1024 * 1024)), "", R"(["gpt-5"])"},
      {json_reply(200, R"({"models":[]})"), UNEXPECTED_DATA_MESSAGE},
      {json_reply(200, "[]"), UNEXPECTED_DATA_MESSAGE},
      {test::cut_body(200), UNEXPECTED_DATA_MESSAGE},
      {test::cut_body(500), "暂时无法获取 Razozuz 模型列表，可手动填写模型名称。"},
      {json_reply(500, "{}"), "暂时无法获取 Razozuz 模型列表，可手动填写模型名称。"},
      {Reply::redirect(302, "https://api.razozuz.com/openai/v1/models2"),
       "暂时无法获取 Razozuz 模型列表，可手动填写模型名称。"},
      {json_reply(200, list_of_size(4 * 1024 * 1024 + 1)), MODEL_LIST_TOO_LARGE_MESSAGE},
      {test::no_answer(), CONNECT_FAILED_MESSAGE},
  };
  for (const auto& c : cases) {
    on("GET /openai/v1/models", c.reply);
    auto models = razozuz_gpt_models();
    if (c.message.empty()) {
      ASSERT_TRUE(models) << models.error();
      EXPECT_EQ(models->dump(), c.ids);
    } else {
      ASSERT_FALSE(models) << c.message;
      EXPECT_EQ(models.error(), c.message);
    }
  }
  // One request for each case shows that the redirect was not followed and that no failure led to
  // a retry.
  EXPECT_EQ(calls().size(), cases.size());
}

TEST_F(ModelLists, CheckModelsAsksThePayAsYouGoSiteWithTheKey) {
  on("GET /v1/models", json_reply(200, R"({"data":[{"id":"claude-x","supported_endpoint_types":["anthropic"]},)"
                                       R"({"id":"gpt-5"},{"id":"text-embedding-3-small"}]})"));
  // Without a base URL the check goes to the pay-as-you-go host, as the host header below
  // confirms.
  auto check = check_models("sk-1", std::nullopt);
  ASSERT_TRUE(check) << check.error();
  // The count includes the embedding model, although no list has it. "claude-x" is placed by its
  // endpoint type; "gpt-5" announces none, so it is only a candidate for codex.
  EXPECT_EQ(check->dump(),
            R"({"count":3,"claude":["claude-x"],"codex":[],"codexCandidates":["gpt-5"],"workbuddy":[]})");
  auto log = requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].header("host"), "ent.razozuz.com");
  EXPECT_EQ(log[0].header("authorization"), "Bearer sk-1");
  EXPECT_FALSE(log[0].header("accept"));
}

TEST_F(ModelLists, CheckModelsFailuresNameTheSite) {
  struct Case {
    std::optional<std::string> base;
    Reply reply;
    std::string message;
  };
  // This host is one that the fixture redirects to the local server, so a custom address can be
  // tested over TLS. "/models" is added to the path.
  const std::string custom = "https://www.razozuz.com/custom/v1";
  // A 401 and a 403 both blame the key and name the site, as does a lost connection. A redirect or
  // a 500 gives one general text. The body with "data" twice is refused even though both lists are
  // empty.
  const std::vector<Case> cases = {
      {std::nullopt, json_reply(401, "{}"), "按量版拒绝了此 Key，请检查站点和密钥。"},
      {custom, json_reply(403, "{}"), "自定义站点拒绝了此 Key，请检查站点和密钥。"},
      {custom, json_reply(401, "{}"), "自定义站点拒绝了此 Key，请检查站点和密钥。"},
      {custom, Reply::redirect(302, "https://www.razozuz.com/elsewhere"), "暂时无法检测模型，可手动填写。"},
      {custom, json_reply(500, "{}"), "暂时无法检测模型，可手动填写。"},
      {std::nullopt, test::no_answer(), "无法连接按量版，可继续手动配置。"},
      {custom, test::no_answer(), "无法连接自定义站点，可继续手动配置。"},
      {custom, json_reply(200, "{\"data\":[],\"data\":[]}"), UNEXPECTED_DATA_MESSAGE},
      {custom, json_reply(200, list_of_size(4 * 1024 * 1024 + 1)), MODEL_LIST_TOO_LARGE_MESSAGE},
  };
  for (const auto& c : cases) {
    // The route has to follow the base URL, or the scripted reply would go unused and the
    // fixture's 404 would answer.
    on(c.base ? "GET /custom/v1/models" : "GET /v1/models", c.reply);
    auto check = check_models("sk-1", c.base);
    ASSERT_FALSE(check) << c.message;
    EXPECT_EQ(check.error(), c.message);
  }
  EXPECT_EQ(calls().size(), cases.size());

  // The announced length is not needed: the running total is what counts.
  Reply chunked = json_reply(200, "");
  // With no Content-Length, the body ends when the connection closes, so the client can notice the
  // excess only by counting what it receives.
  chunked.add_content_length = false;
  chunked.headers.push_back({"Connection", "close"});
  chunked.body = list_of_size(4 * 1024 * 1024 + 1);
  chunked.close = true;
  on("GET /custom/v1/models", chunked);
  EXPECT_EQ(check_models("sk-1", custom).error(), MODEL_LIST_TOO_LARGE_MESSAGE);

  on("GET /custom/v1/models", json_reply(200, list_of_size(4 * 1024 * 1024)));
  auto largest = check_models("sk-1", custom);
  ASSERT_TRUE(largest) << largest.error();
  // Exactly 4 MiB is still read in full and parsed, padding included.
  EXPECT_EQ(largest->at("codexCandidates").dump(), R"(["gpt-5"])");
}

TEST_F(ModelLists, ACustomPlainHttpServiceIsChecked) {
  // A second server without TLS, reached at its own origin rather than through the fixture's host
  // mapping.
  test::HttpsServer plain(
      [](const HttpRequest&) {
        return json_reply(200, R"({"data":[{"id":"o3","supported_endpoint_types":["openai"]}]})");
      },
      {.tls = false});
  // The base URL is a full chat endpoint. Its "/chat/completions" ending is dropped before
  // "/models" is added, which gives the "/v1/models" checked below.
  auto check = check_models("sk-1", plain.origin() + "/v1/chat/completions");
  ASSERT_TRUE(check) << check.error();
  // The endpoint type "openai" is what puts "o3" in this list; its name plays no part in the GPT
  // list tested above.
  EXPECT_EQ(check->at("workbuddy").dump(), R"(["o3"])");
  ASSERT_EQ(plain.requests().size(), 1u);
  EXPECT_EQ(plain.requests()[0].target, "/v1/models");
}

}  // namespace
}  // namespace rz::account
