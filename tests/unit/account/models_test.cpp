// Reading model lists and sorting them into suggestions.
#include "account/models.h"

#include <gtest/gtest.h>

#include "account/messages.h"

namespace rz::account {
namespace {

using Ids = std::vector<std::string>;
using Types = std::optional<std::vector<std::string>>;

Model model(std::string id, Types types = std::nullopt) { return Model{std::move(id), std::move(types)}; }

TEST(ModelListAnswer, ReadsIdsAndEndpointTypesIgnoringOtherMembers) {
  auto list =
      parse_model_list(R"( {"object":"list","data":[{"id":"a","owned_by":"x","owned_by":"y"},)"
                       R"({"id":"b","supported_endpoint_types":null},{"id":"c","supported_endpoint_types":[]},)"
                       R"({"id":"d","supported_endpoint_types":["openai","anthropic"]}],"meta":{"data":1,"data":2}} )");
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->data.size(), 4u);
  EXPECT_EQ(list->data[0].id, "a");
  EXPECT_FALSE(list->data[0].endpoint_types);
  EXPECT_FALSE(list->data[1].endpoint_types);
  EXPECT_EQ(list->data[2].endpoint_types, std::vector<std::string>{});
  EXPECT_EQ(list->data[3].endpoint_types, (std::vector<std::string>{"openai", "anthropic"}));
  EXPECT_TRUE(parse_model_list(R"({"data":[]})"));
}

TEST(ModelListAnswer, RefusesAnswersThatAreNotAList) {
  for (const char* body : {
           "",
           "[]",
           R"({})",
           R"({"data":{}})",
           R"({"data":[],"data":[]})",
           R"({"data":[{"id":"a","id":"b"}]})",
           R"({"data":[{"id":"a","supported_endpoint_types":[],"supported_endpoint_types":null}]})",
           R"({"data":[{}]})",
           R"({"data":["gpt-5"]})",
           R"({"data":[{"id":5}]})",
           R"({"data":[{"id":"a","supported_endpoint_types":"openai"}]})",
           R"({"data":[{"id":"a","supported_endpoint_types":["openai",1]}]})",
           R"({"data":[]} x)",
           "\xEF\xBB\xBF{\"data\":[]}",
       }) {
    auto list = parse_model_list(body);
    ASSERT_FALSE(list) << body;
    EXPECT_EQ(list.error(), UNEXPECTED_DATA_MESSAGE);
  }
}

TEST(ChatModel, KeepsChatModelsAndDropsTheRest) {
  struct Case {
    Model model;
    bool chat;
  };
  const std::vector<Case> cases = {
      {model("gpt-5"), true},
      {model("gpt-4o.tts"), true},
      {model("gpt-ttsx"), true},
      {model("o3:latest"), true},
      {model(""), false},
      {model("gpt-4o-mini-tts"), false},
      {model("gpt-image-1"), false},
      {model("GPT-4O-AUDIO-preview"), false},
      {model("gpt-realtime"), false},
      {model("gpt-4o-transcribe"), false},
      {model("gpt-4o_tts"), false},
      {model("gpt-x/video"), false},
      {model("text-embedding-3-small"), false},
      {model("x-embeddings"), false},
      {model("Codex-Auto-Review-1"), false},
      {model("gpt 5"), false},
      {model("gpt\t5"), false},
      {model("gpt\u00A05"), false},
      {model("gpt\u30005"), false},
      {model("gpt\u00855"), false},
      {model("gpt-5\x7F"), false},
      {model("gpt-5", Types{{"openai", "embeddings"}}), false},
      {model("gpt-5", Types{{"image-generation"}}), false},
      {model("gpt-5", Types{{"openai-video"}}), false},
      {model("gpt-5", Types{{"Embeddings"}}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_chat_model(c.model), c.chat) << c.model.id;
}

TEST(GptModels, KeepsGptChatModelsOnceInListOrder) {
  ModelList list{{
      model("gpt-5"),
      model("gpt-"),
      model("GPT-4o"),
      model("chatgpt-4o"),
      model("gpt-4.1-mini", Types{{"openai"}}),
      model("gpt-empty", Types(std::vector<std::string>{})),
      model("gpt-caps", Types{{"OpenAI"}}),
      model("gpt-both", Types{{"openai", "embeddings"}}),
      model("gpt-image-1"),
      model("gpt-5-codex", Types{{"anthropic", "openai"}}),
      model("gpt-5", Types{{"openai"}}),
  }};
  EXPECT_EQ(filter_gpt_models(std::move(list)), (Ids{"gpt-5", "gpt-4.1-mini", "gpt-5-codex"}));
}

TEST(ClassifyModels, SortsEachModelIntoTheToolsThatCanUseIt) {
  ModelList list{{
      model("all", Types{{"anthropic", "openai-response", "openai"}}),
      model("gpt-5"),
      model("gpt-5e", Types(std::vector<std::string>{})),
      model("gpt-5o", Types{{"openai"}}),
      model("GPT-5"),
      model("codex-"),
      model("codex-x"),
      model("o3", Types{{"openai"}}),
      model("emb", Types{{"embeddings"}}),
      model("text-embedding-3-small"),
      model("gpt-twice", Types{{"openai-response"}}),
      model("gpt-twice"),
      model("claude", Types{{"anthropic"}}),
      model("claude", Types{{"anthropic"}}),
      model("gpt-5"),
  }};
  auto check = classify_models(std::move(list));
  EXPECT_EQ(check.count, 15u);
  EXPECT_EQ(check.claude, (Ids{"all", "claude", "claude"}));
  EXPECT_EQ(check.codex, (Ids{"all", "gpt-twice"}));
  EXPECT_EQ(check.codex_candidates, (Ids{"gpt-5", "gpt-5e", "gpt-5o", "GPT-5", "codex-x"}));
  EXPECT_EQ(check.workbuddy, (Ids{"all", "gpt-5o", "o3"}));
  EXPECT_EQ(model_check_json(classify_models({})).dump(),
            R"({"count":0,"claude":[],"codex":[],"codexCandidates":[],"workbuddy":[]})");
}

TEST(ModelsUrl, FollowsTheBaseUrl) {
  struct Case {
    std::optional<std::string> base;
    std::string url;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "https://ent.razozuz.com/v1/models"},
      {"https://x.example/v1/chat/completions", "https://x.example/v1/models"},
      {"https://x.example/v1/chat/completions/", "https://x.example/v1/models"},
      {"https://x.example/anthropic", "https://x.example/v1/models"},
      {"https://x.example/", "https://x.example/v1/models"},
      {"https://x.example", "https://x.example/v1/models"},
      {"https://x.example/openai", "https://x.example/openai/v1/models"},
      {"https://x.example/api/v1", "https://x.example/api/v1/models"},
      {"https://x.example/x/anthropic/chat/completions", "https://x.example/x/v1/models"},
      {"https://x.example/x/chat/completions/anthropic", "https://x.example/x/chat/completions/v1/models"},
      {"https://x.example:443/v1", "https://x.example/v1/models"},
      {"http://x.example:80/v1", "http://x.example/v1/models"},
      {"http://x.example:8443/v1", "http://x.example:8443/v1/models"},
      {" HTTPS://X.Example/v1// ", "https://x.example/v1/models"},
  };
  for (const auto& c : cases) {
    auto url = models_url(c.base);
    ASSERT_TRUE(url) << *c.base;
    EXPECT_EQ(*url, c.url) << c.base.value_or("(none)");
  }
  for (const char* bad : {"x.example/v1", "https://u@x.example/v1", "https://x.example/v1?x=1", "ftp://x.example"}) {
    auto url = models_url(std::string(bad));
    ASSERT_FALSE(url) << bad;
    EXPECT_EQ(url.error(), "请填写完整的 HTTP 或 HTTPS 地址，不要包含账号、密码、查询参数或片段。");
  }
}

TEST(ModelsRequest, ChecksTheKeyFirstThenBuildsAKeyedGet) {
  const std::string longest(4096, 'k');
  auto request = build_models_request(longest, std::nullopt);
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(request->url, "https://ent.razozuz.com/v1/models");
  EXPECT_TRUE(request->https_only);
  EXPECT_EQ(request->max_redirects, 0);
  EXPECT_EQ(request->total_timeout, std::chrono::seconds(14));
  EXPECT_EQ(request->max_body, 4u * 1024 * 1024);
  EXPECT_EQ(http::find_header(request->headers, "authorization"), "Bearer " + longest);
  EXPECT_FALSE(http::find_header(request->headers, "accept"));

  auto custom = build_models_request("sk-1", "http://x.example/v1");
  ASSERT_TRUE(custom);
  EXPECT_FALSE(custom->https_only);
  EXPECT_EQ(custom->url, "http://x.example/v1/models");

  for (const std::string& key : {std::string(4097, 'k'), std::string(""), std::string("sk 1"),
                                 std::string("sk-\xC3\xA9"), std::string("sk-1\r\n")}) {
    auto refused = build_models_request(key, "not a url");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "请输入完整的 API Key。");
  }
}

}  // namespace
}  // namespace rz::account
