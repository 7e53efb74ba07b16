// Site detection, the current key, overwrite warnings and the WorkBuddy entry rules.
#include <gtest/gtest.h>

#include "config/documents/overwrite_warning.h"
#include "config/documents/site_detection.h"
#include "config/documents/workbuddy_entries.h"

namespace rz::config {
namespace {

// Both the site name and the tool's address for it are dereferenced, so pass only names the
// catalog knows.
std::string url(Tool tool, const char* site) { return *service_base_url(tool, *catalog::parse_site(site)); }

// Takes one entry per file of the tool, in the tool's file order, with nullopt for a file that is
// absent. A parse error is reported with its message.
ToolDocuments parse(Tool tool, std::vector<std::optional<std::string>> contents) {
  Result<ToolDocuments> docs = parse_documents(tool, contents);
  EXPECT_TRUE(docs.has_value()) << (docs ? "" : docs.error());
  return std::move(*docs);
}

ToolDocuments claude(const std::string& settings) { return parse(Tool::Claude, {settings}); }
// The default second file already holds a key, so a case about the config text does not come out
// as "no site" merely for want of a credential.
ToolDocuments codex(const std::string& config, const std::string& auth = "{\"OPENAI_API_KEY\": \"sk\"}") {
  return parse(Tool::Codex, {config, auth});
}
ToolDocuments workbuddy(const std::string& models) { return parse(Tool::WorkBuddy, {models}); }

std::string env(const std::string& members) { return "{\"env\": {" + members + "}}"; }
// Adds quotes but escapes nothing, so the text must hold no quotes, backslashes or control
// characters.
std::string json_string(const std::string& text) { return "\"" + text + "\""; }

const std::optional<std::string> none;

// A detection with the site by its name.
struct Detected {
  std::optional<std::string> site;
  std::optional<std::string> custom_base_url;
  bool operator==(const Detected&) const = default;
};

std::optional<std::string> site_text(const std::optional<Site>& site) {
  if (!site) return none;
  return std::string(catalog::site_name(*site));
}

Detected detected(const SiteDetection& detection) { return {site_text(detection.site), detection.custom_base_url}; }

struct Case {
  const char* name;
  ToolDocuments documents;
  Detected want;
};

TEST(DocumentsDetectionTest, DetectSite) {
  const std::string claude_std = url(Tool::Claude, "razozuz");
  const std::string codex_std = url(Tool::Codex, "razozuz");
  const std::string token = "\"ANTHROPIC_AUTH_TOKEN\": \"sk\"";
  // The trailing slash in base_url is deliberate: the address reported for this table comes back
  // without it.
  const std::string custom_table =
      "[model_providers.razozuz_custom_2]\nname = \"razozuz_custom\"\nbase_url = \"https://my.example/v1/\"\n"
      "wire_api = \"responses\"\nrequires_openai_auth = true\n";
  // Leaves the entry, the array and the outer object open, so each case adds its url and then
  // closes them with "}]}".
  const std::string owned_wb = "{\"models\": [{\"razozuzProviderId\": \"razozuz\", \"apiKey\": \"sk\"";
  std::vector<Case> cases;
  // Trailing slashes do not count when an address is compared with a known site.
  cases.push_back({"claude standard with slashes",
                   claude(env("\"ANTHROPIC_BASE_URL\": " + json_string(claude_std + "//") + ", " + token)),
                   {"razozuz", none}});
  cases.push_back({"claude ent",
                   claude(env("\"ANTHROPIC_BASE_URL\": " + json_string(url(Tool::Claude, "ent")) + ", " + token)),
                   {"ent", none}});
  // A known address without a usable token gives no site at all, not "other". An empty token and a
  // numeric one are treated like a missing one.
  cases.push_back({"claude standard without token",
                   claude(env("\"ANTHROPIC_BASE_URL\": " + json_string(claude_std))),
                   {none, none}});
  cases.push_back(
      {"claude standard with empty token",
       claude(env("\"ANTHROPIC_BASE_URL\": " + json_string(claude_std) + ", \"ANTHROPIC_AUTH_TOKEN\": \"\"")),
       {none, none}});
  cases.push_back({"claude standard with numeric token",
                   claude(env("\"ANTHROPIC_BASE_URL\": " + json_string(claude_std) + ", \"ANTHROPIC_AUTH_TOKEN\": 1")),
                   {none, none}});
  cases.push_back({"claude other url with token",
                   claude(env("\"ANTHROPIC_BASE_URL\": \"HTTPS://Other.example/x/\", " + token)),
                   {"other", "https://other.example/x"}});
  // An unknown address still counts as "other" without a token, but the address itself is then not
  // offered.
  cases.push_back({"claude other url without token",
                   claude(env("\"ANTHROPIC_BASE_URL\": \"https://other.example\"")),
                   {"other", none}});
  // An address with a user part before the host is refused, so the site is "other" and no address
  // is returned.
  cases.push_back({"claude refused url",
                   claude(env("\"ANTHROPIC_BASE_URL\": \"https://a@b.example\", " + token)),
                   {"other", none}});
  // One unrelated variable is enough for "other", while an empty env counts as nothing configured.
  cases.push_back({"claude env without url", claude(env("\"X\": \"1\"")), {"other", none}});
  cases.push_back({"claude empty env", claude(env("")), {none, none}});
  cases.push_back({"claude helper only", claude("{\"apiKeyHelper\": \"cmd\"}"), {"other", none}});
  cases.push_back({"codex custom owned",
                   codex("model_provider = \"razozuz_custom_2\"\n" + custom_table),
                   {"custom", "https://my.example/v1"}});
  std::string suffix_1 = custom_table;
  // "_2]" occurs only in the table header, so the name line stays as it is. Suffix 1 is not a
  // valid custom id, so the table does not count as owned.
  suffix_1.replace(suffix_1.find("_2]"), 3, "_1]");
  cases.push_back(
      {"codex custom suffix 1", codex("model_provider = \"razozuz_custom_1\"\n" + suffix_1), {"other", none}});
  // The added line falls into the provider table because that is the last header in the text. A
  // key taken from an environment variable makes the table foreign.
  cases.push_back({"codex custom with env_key",
                   codex("model_provider = \"razozuz_custom_2\"\n" + custom_table + "env_key = \"K\"\n"),
                   {"other", none}});
  std::string renamed = custom_table;
  // The search includes the quotes, which skips the header's unquoted id; 16 is 14 letters and
  // underscores plus two quotes. The id alone does not prove ownership: the name must match too.
  renamed.replace(renamed.find("\"razozuz_custom\""), 16, "\"mine\"");
  cases.push_back(
      {"codex custom renamed", codex("model_provider = \"razozuz_custom_2\"\n" + renamed), {"other", none}});
  // A provider that is named but has no table is "other", whereas no provider at all is no site.
  cases.push_back({"codex provider without table", codex("model_provider = \"x\"\n"), {"other", none}});
  cases.push_back({"codex no provider", codex("model = \"m\"\n"), {none, none}});
  const std::string std_table = "model_provider = \"razozuz\"\n[model_providers.razozuz]\nbase_url = \"" + codex_std +
                                "\"\nrequires_openai_auth = true\n";
  cases.push_back({"codex standard", codex(std_table), {"razozuz", none}});
  // The login mode rules out the stored key, so the right address alone is not enough.
  cases.push_back({"codex standard wrong auth mode",
                   codex(std_table, "{\"auth_mode\": \"chatgpt\", \"OPENAI_API_KEY\": \"sk\"}"),
                   {none, none}});
  // The store setting goes in front because TOML would assign a line after a table header to that
  // table. With the keyring selected, the key in the auth file does not count.
  cases.push_back(
      {"codex standard keyring store", codex("cli_auth_credentials_store = \"keyring\"\n" + std_table), {none, none}});
  // A token inside the provider table is enough by itself, with neither requires_openai_auth nor a
  // key in the auth file.
  cases.push_back({"codex standard bearer only",
                   codex("model_provider = \"razozuz\"\n[model_providers.razozuz]\nbase_url = \"" + codex_std +
                             "\"\nexperimental_bearer_token = \"b\"\n",
                         "{}"),
                   {"razozuz", none}});
  // The same provider written as inline tables must be found as well.
  cases.push_back({"codex inline providers",
                   codex("model_provider = \"razozuz\"\nmodel_providers = { razozuz = { base_url = \"" + codex_std +
                         "\", requires_openai_auth = true } }\n"),
                   {"razozuz", none}});
  // The custom address is the entry's url without its /chat/completions ending. A url that lacks
  // the ending, as in a case below, is "other".
  cases.push_back({"workbuddy custom",
                   workbuddy(owned_wb + ", \"url\": \"https://my.example/v1/chat/completions\"}]}"),
                   {"custom", "https://my.example/v1"}});
  cases.push_back({"workbuddy standard",
                   workbuddy(owned_wb + ", \"url\": \"" + url(Tool::WorkBuddy, "razozuz") + "\"}]}"),
                   {"razozuz", none}});
  cases.push_back(
      {"workbuddy without suffix", workbuddy(owned_wb + ", \"url\": \"https://my.example/v1\"}]}"), {"other", none}});
  // Stripping the ending may leave just scheme and host, which is still a valid address.
  cases.push_back({"workbuddy only suffix",
                   workbuddy(owned_wb + ", \"url\": \"https://h/chat/completions\"}]}"),
                   {"custom", "https://h"}});
  cases.push_back({"workbuddy entry without url", workbuddy(owned_wb + "}]}"), {"other", none}});
  // The models file may also be a bare array at the top level. Without an owned entry, foreign
  // ones do not make it "other".
  cases.push_back({"workbuddy no owned entry", workbuddy("[{\"id\": \"a\", \"url\": \"https://x\"}]"), {none, none}});
  for (const Case& c : cases) {
    const Detected seen = detected(detect_site(c.documents));
    EXPECT_EQ(seen, c.want) << c.name << ": " << seen.site.value_or("(none)") << " "
                            << seen.custom_base_url.value_or("(none)");
    // The shorter call has to agree with the full detection on each case.
    EXPECT_EQ(site_text(detected_site(c.documents)), c.want.site) << c.name;
  }
}

TEST(DocumentsDetectionTest, CurrentKeyOfCodex) {
  const std::string table = "model_provider = \"p\"\n[model_providers.p]\nrequires_openai_auth = true\n";
  EXPECT_EQ(current_key(codex(table)), "sk");
  // env_key takes precedence over the token and the auth file. The key's value is then not in the
  // documents, so there is none to return.
  EXPECT_EQ(current_key(codex(table + "env_key = \"K\"\nexperimental_bearer_token = \"b\"\n")), none);
  EXPECT_EQ(current_key(codex(table + "experimental_bearer_token = \"b\"\n", "{}")), "b");
  // A token of the wrong type yields no key, although the auth file holds "sk": there is no
  // falling back past a token that is present.
  EXPECT_EQ(current_key(codex(table + "experimental_bearer_token = 1\n")), none);
  // An auth_mode that is not a string is ignored rather than treated as another login mode.
  EXPECT_EQ(current_key(codex(table, "{\"auth_mode\": 1, \"OPENAI_API_KEY\": \"sk\"}")), "sk");
  EXPECT_EQ(current_key(codex(table, "{\"OPENAI_API_KEY\": \"\"}")), none);
  EXPECT_EQ(current_key(codex("cli_auth_credentials_store = \"file\"\n" + table)), "sk");
  // The auth file's key counts only when the provider asks for it with requires_openai_auth.
  EXPECT_EQ(current_key(codex("model_provider = \"p\"\n[model_providers.p]\n")), none);
}

// The suffix is read as a number from 2 up to 4294967295, the largest 32-bit unsigned value; one
// more is refused. A leading zero or plus is accepted, but a space, a minus or trailing letters
// are not. The bare name without a suffix is valid too.
TEST(DocumentsDetectionTest, CustomProviderIds) {
  for (const char* id :
       {"razozuz_custom", "razozuz_custom_2", "razozuz_custom_02", "razozuz_custom_+2", "razozuz_custom_4294967295"}) {
    EXPECT_TRUE(is_custom_provider_id(id)) << id;
  }
  for (const char* id :
       {"razozuz_custom_1", "razozuz_custom_", "razozuz_custom_-3", "razozuz_custom_2x", "razozuz_custom_4294967296",
        "razozuz_custom2", "Razozuz_custom", "razozuz_custom_+", "razozuz_custom_ 2"}) {
    EXPECT_FALSE(is_custom_provider_id(id)) << id;
  }
}

TEST(DocumentsDetectionTest, OverwriteWarningsInTheirOrder) {
  const std::string helper =
      "将清空并重建 env，包括其中的模型映射和其他变量。顶层 apiKeyHelper 会保留，可能与新凭据冲突。";
  const std::string old_address =
      "检测到按量版旧地址。若继续使用按量版，请选择按量版并填写 Key。保存时将清空并重建 "
      "env，移除原有模型映射和其他变量。";
  const std::string rebuild = "将清空并重建 env，移除其中的旧凭据、模型映射和其他变量。";
  const std::string owned = "将更新 Razozuz 添加的 WorkBuddy 模型和密钥，保留其他模型。";
  std::string ent_claude = url(Tool::Claude, "ent");
  // Cuts "/anthropic" off the current address to get the old one, so this holds only while that
  // address has this ending.
  std::string old = ent_claude.substr(0, ent_claude.size() - std::string("/anthropic").size());
  struct Case {
    ToolDocuments documents;
    std::optional<std::string> want;
  };
  std::vector<Case> cases;
  // The helper's presence is what counts, so even null triggers the warning.
  cases.push_back({claude("{\"apiKeyHelper\": null}"), helper});
  // Both the helper and the old address apply here; the helper's message wins.
  cases.push_back({claude("{\"apiKeyHelper\": 1, \"env\": {\"ANTHROPIC_BASE_URL\": \"" + old + "\"}}"), helper});
  cases.push_back({claude(env("\"ANTHROPIC_BASE_URL\": \"" + old + "//\"")), old_address});
  cases.push_back({claude(env("\"ANTHROPIC_BASE_URL\": \"" + ent_claude + "\"")), rebuild});
  // With an env that has members, a value of the wrong type or an unrelated variable still gets
  // the general warning, since the rebuild removes it.
  cases.push_back({claude(env("\"ANTHROPIC_BASE_URL\": 1")), rebuild});
  cases.push_back({claude(env("\"ANTHROPIC_MODEL\": \"m\"")), rebuild});
  // An empty env has nothing to lose, so there is no warning.
  cases.push_back({claude(env("")), none});
  cases.push_back({claude("{\"model\": \"x\"}"), none});
  cases.push_back({codex("model_provider = \"x\"\n"), none});
  // Foreign entries are kept on saving, so only an owned one calls for a warning.
  cases.push_back({workbuddy("[{\"id\": \"a\"}]"), none});
  cases.push_back({workbuddy("[{\"razozuzProviderId\": \"razozuz\"}]"), owned});
  for (const Case& c : cases) EXPECT_EQ(overwrite_warning(c.documents), c.want);
}

TEST(DocumentsDetectionTest, WorkBuddyOwnershipAndNames) {
  const std::string prefix(MODEL_PREFIX_MESSAGE), duplicate(DUPLICATE_MODEL_MESSAGE);
  auto docs = workbuddy(
      "[{\"razozuzProviderId\": \"Razozuz\", \"id\": \" gpt \"},"
      " {\"razozuzProviderId\": \"razozuz \", \"id\": \"x\"},"
      " {\"razozuzProviderId\": \"razozuz\", \"id\": \"mine\"},"
      " {\"id\": 5}]");
  // The reference points into `docs`, which has to outlive it.
  const JsonNode& root = std::get<WorkBuddyDocuments>(docs).models_json.root();
  // The marker must match exactly: the capital R and the trailing space make the first two entries
  // foreign, so the owned one is at index 2 and the count is 1.
  EXPECT_EQ(owned_workbuddy_index(root), 2u);
  EXPECT_EQ(count_owned_entries(root), 1u);
  EXPECT_EQ(workbuddy_model(docs), "mine");
  struct Case {
    std::string name;
    std::string want;  // empty: ok
  };
  // Control characters are refused, including DEL and U+0085, written here as the bytes C2 85. So
  // is the prefix "custom-local:", in lowercase and with its colon. "gpt" collides with the stored
  // " gpt " because stored ids are trimmed, but the new name is not, so " gpt" passes. "mine" is
  // the owned entry's own id, so saving it again is no duplicate.
  const Case cases[] = {
      {"", prefix},
      {"a\tb", prefix},
      {"a\nb", prefix},
      {"a\xC2\x85", prefix},
      {"a\x7f", prefix},
      {"custom-local:gpt", prefix},
      {"custom-local:", prefix},
      {"Custom-local:gpt", ""},
      {"custom-local", ""},
      {"gpt 5 mini", ""},
      {"gpt", duplicate},
      {" gpt", ""},
      {"x", duplicate},
      {"mine", ""},
  };
  for (const Case& c : cases) {
    Status status = check_workbuddy_model(docs, c.name);
    EXPECT_EQ(status ? std::string() : status.error(), c.want) << c.name;
  }
  // The name rules apply to one tool only; for others even an empty name passes.
  EXPECT_TRUE(check_workbuddy_model(claude("{}"), "").has_value());
  // An empty id is returned as an empty string, while a numeric id counts as no model.
  EXPECT_EQ(workbuddy_model(workbuddy("[{\"razozuzProviderId\": \"razozuz\", \"id\": \"\"}]")), "");
  EXPECT_EQ(workbuddy_model(workbuddy("[{\"razozuzProviderId\": \"razozuz\", \"id\": 1}]")), none);
  EXPECT_EQ(workbuddy_model(claude("{}")), none);
}

}  // namespace
}  // namespace rz::config
