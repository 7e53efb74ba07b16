// The Codex writer: one provider table of our own, never a foreign one, and every other byte
// of config.toml and auth.json kept.
#include <gtest/gtest.h>

#include "config/documents/site_detection.h"
#include "config/documents/writers.h"
#include "writer_support.h"

namespace rz::config {
namespace {

// Taken from the program's own table, so the expected texts below follow it. The custom site has
// no constant here; its tests pass a url themselves.
const std::string STANDARD_BASE_URL = *service_base_url(Tool::Codex, Site::Razozuz);
const std::string ENT_BASE_URL = *service_base_url(Tool::Codex, Site::Ent);

struct Written {
  std::string config;
  std::string auth;
};

// The config text is always given and may be empty, while a missing auth means there is no
// auth.json yet. The site is named by its id, which must be one that catalog::parse_site knows, as
// the result is dereferenced. The key is always "sk-new".
Result<Written> write(const std::string& config, const std::string& site, const std::string& url,
                      const std::optional<std::string>& model = std::nullopt,
                      const std::optional<std::string>& auth = std::nullopt) {
  Result<ToolDocuments> docs = parse_documents(Tool::Codex, {config, auth});
  if (!docs) return fail(docs.error());
  Result<std::vector<std::string>> out =
      write_documents(std::move(*docs), *catalog::parse_site(site), url, "sk-new", model);
  if (!out) return fail(out.error());
  return Written{(*out)[0], (*out)[1]};
}

// Reads a text back with the real parser and moves the document out to the caller, who has to keep
// it as long as nodes found in it are used.
TomlDocument toml(const std::string& text) {
  ParseResult<TomlDocument> doc = TomlDocument::parse(text);
  EXPECT_TRUE(doc.has_value()) << text;
  return std::move(*doc);
}

// The id that config.toml selects, or an empty string when "model_provider" is absent. Tests
// compare it to see which table the writer chose.
std::string provider_in_use(const std::string& config) {
  TomlDocument doc = toml(config);
  const TomlNode* id = doc.root().get("model_provider");
  return id == nullptr ? "" : id->text;
}

TEST(WriterCodexTest, EmptyFileGetsProviderModelAndTable) {
  Result<Written> out = write("", "razozuz", STANDARD_BASE_URL);
  ASSERT_TRUE(out.has_value()) << out.error();
  // The root keys have to come before the table header, since in TOML a key after a header belongs
  // to that table. The blank line between them is part of the expected layout.
  EXPECT_EQ(out->config,
            "model_provider = \"razozuz\"\nmodel = \"gpt-6.2-sol\"\n\n[model_providers.razozuz]\nname = \"razozuz\"\n"
            "base_url = \"" +
                STANDARD_BASE_URL +
                "\"\nwire_api = \"responses\"\nrequires_openai_auth = true\n"
                "model_catalog_url = \"" +
                STANDARD_BASE_URL + "/codex/model-catalog.json\"\n");
  EXPECT_EQ(out->auth, "{\n  \"auth_mode\": \"apikey\",\n  \"OPENAI_API_KEY\": \"sk-new\"\n}\n");

  // A custom site gets its own id and neither a default model nor a "model_catalog_url", even
  // though the file is just as empty.
  out = write("", "custom", "https://my.example/v1");
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->config,
            "model_provider = \"razozuz_custom\"\n\n[model_providers.razozuz_custom]\nname = \"razozuz_custom\"\n"
            "base_url = \"https://my.example/v1\"\nwire_api = \"responses\"\nrequires_openai_auth = true\n");
}

TEST(WriterCodexTest, DefaultModelOnlyOnAnEmptyRoot) {
  struct Case {
    std::string config;
    bool default_model;
  };
  // Comments and blank lines still count as empty. A table is enough to stop the default model,
  // even when no key stands at the root, as the "projects" case shows.
  const Case cases[] = {
      {"", true},
      {"# only a comment\n\n# another\n", true},
      {"[projects.\"/home/u/p\"]\ntrust_level = \"trusted\"\n", false},
      {"approval_policy = \"never\"\n", false},
  };
  for (const Case& c : cases) {
    Result<Written> out = write(c.config, "razozuz", STANDARD_BASE_URL);
    ASSERT_TRUE(out.has_value()) << c.config;
    TomlDocument doc = toml(out->config);
    EXPECT_EQ(doc.root().contains("model"), c.default_model) << out->config;
  }
  // A model that is passed in wins over the default, also on an empty file.
  Result<Written> out = write("", "razozuz", STANDARD_BASE_URL, std::string("gpt-x"));
  ASSERT_TRUE(out.has_value());
  // The parsed document is a temporary that lives to the end of this statement, long enough for
  // the node read from it.
  EXPECT_EQ(toml(out->config).root().get("model")->text, "gpt-x");
}

TEST(WriterCodexTest, ForeignTablesAreNeverTakenOver) {
  const std::string foreign = "[model_providers.razozuz]\nbase_url = \"https://elsewhere/v1\"\n";
  // The id "razozuz" is taken by a table with another url, so the writer counts on to "razozuz_2"
  // and leaves the first table alone.
  Result<Written> out = write(foreign, "razozuz", STANDARD_BASE_URL);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(provider_in_use(out->config), "razozuz_2");
  // The new root key goes in front of the first header, followed by one blank line, and the
  // foreign table follows byte for byte.
  EXPECT_TRUE(out->config.starts_with("model_provider = \"razozuz_2\"\n\n" + foreign)) << out->config;
  TomlDocument doc = toml(out->config);
  // Only the id gets the number; "name" stays "razozuz".
  EXPECT_EQ(doc.find({"model_providers", "razozuz_2"}, "name")->text, "razozuz");

  // The second table has no "base_url" at all, only a "usage_url" that points elsewhere. That is
  // enough to make it foreign, so the count goes on to 3.
  out = write(foreign + "[model_providers.razozuz_2]\nusage_url = \"https://other/usage\"\n", "razozuz",
              STANDARD_BASE_URL);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(provider_in_use(out->config), "razozuz_3");

  // The same url with trailing slashes is ours: rewritten in place.
  out = write("[model_providers.razozuz]\nbase_url = \"" + STANDARD_BASE_URL + "//\"\nusage_url = \"" +
                  STANDARD_BASE_URL + "/usage\"\n",
              "razozuz", STANDARD_BASE_URL);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(provider_in_use(out->config), "razozuz");
  // The two slashes at the end are gone: the match ignores them, but the url is written in its
  // plain form.
  EXPECT_EQ(toml(out->config).find({"model_providers", "razozuz"}, "base_url")->text, STANDARD_BASE_URL);

  // A custom table written for another custom url is foreign.
  Result<Written> first = write("", "custom", "https://one.example");
  ASSERT_TRUE(first.has_value());
  out = write(first->config, "custom", "https://two.example");
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(provider_in_use(out->config), "razozuz_custom_2");
  // The older custom table must still be there with its own url beside the new one.
  EXPECT_NE(out->config.find("base_url = \"https://one.example\""), std::string::npos);
  // ... and the same custom url is ours.
  out = write(first->config, "custom", "https://one.example");
  ASSERT_TRUE(out.has_value());
  // Writing the same values twice changes nothing, down to the last byte.
  EXPECT_EQ(out->config, first->config);

  // Site switch: the standard table stays as it was, the pay-as-you-go one is added.
  Result<Written> standard = write("", "razozuz", STANDARD_BASE_URL);
  ASSERT_TRUE(standard.has_value());
  out = write(standard->config, "ent", ENT_BASE_URL);
  ASSERT_TRUE(out.has_value());
  TomlDocument both = toml(out->config);
  EXPECT_EQ(provider_in_use(out->config), "razozuz_ent");
  // The catalog url belongs to the standard site: its old table keeps the key, and the table added
  // for the other site doesn't get one.
  EXPECT_NE(both.find({"model_providers", "razozuz"}, "model_catalog_url"), nullptr);
  EXPECT_EQ(both.find({"model_providers", "razozuz_ent"}, "model_catalog_url"), nullptr);
  // The standard file ends with its provider table, so the text from that header to the end is the
  // whole table. It must appear unbroken in the new file.
  EXPECT_NE(out->config.find(standard->config.substr(standard->config.find("[model_providers.razozuz]"))),
            std::string::npos);
}

TEST(WriterCodexTest, OwnTableKeepsItsOtherKeysAndLosesCredentialKeys) {
  // A table that is ours but edited by hand. Its own "name", the comments and "extra" must stay.
  // The credential settings come in several shapes, as plain keys, an inline table, a dotted key
  // and a sub-table with its own header, and all have to go.
  const std::string before =
      "model_provider = \"razozuz\"\n\n[model_providers.razozuz]\n# mine\nname = \"My name\"\nextra = 1 # keep\n"
      "env_key = \"KEY\"\nenv_key_instructions = \"x\"\nexperimental_bearer_token = \"b\"\n"
      "auth = { command = \"x\" }\naws.profile = \"p\"\nbase_url = \"" +
      STANDARD_BASE_URL +
      "\"\n"
      "\n[model_providers.razozuz.gateway_oauth]\nclient = \"c\"\n\n[other]\nx = 1\n";
  Result<Written> out = write(before, "razozuz", STANDARD_BASE_URL);
  ASSERT_TRUE(out.has_value()) << out.error();
  // "base_url" keeps its place after "extra", and the keys that were missing follow it. The
  // sub-table goes with its header and its content, and one blank line is left before [other].
  EXPECT_EQ(out->config,
            "model_provider = \"razozuz\"\n\n[model_providers.razozuz]\n# mine\nname = \"My name\"\nextra = 1 # keep\n"
            "base_url = \"" +
                STANDARD_BASE_URL +
                "\"\nwire_api = \"responses\"\nrequires_openai_auth = true\n"
                "model_catalog_url = \"" +
                STANDARD_BASE_URL + "/codex/model-catalog.json\"\n\n[other]\nx = 1\n");
}

TEST(WriterCodexTest, ValuesKeepTheirSpacingAndComments) {
  // Only the value between the spaces is replaced, so the padding around it and the comment behind
  // it stay. "model_provider" is new here and goes after the last root key.
  Result<Written> out = write("model   =  \"old\"   # note\ncli_auth_credentials_store = \"keyring\" # why\n",
                              "razozuz", STANDARD_BASE_URL, std::string("new"));
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(out->config.starts_with(
      "model   =  \"new\"   # note\ncli_auth_credentials_store = \"file\" # why\nmodel_provider = \"razozuz\"\n"))
      << out->config;

  struct Store {
    std::string line;
    std::string after;
  };
  // Whatever the store setting holds, it ends as "file": a number and a single-quoted string are
  // replaced like any other value, and one that is already right stays as it is.
  const Store stores[] = {
      {"cli_auth_credentials_store = \"file\"\n", "cli_auth_credentials_store = \"file\"\n"},
      {"cli_auth_credentials_store = 3\n", "cli_auth_credentials_store = \"file\"\n"},
      {"cli_auth_credentials_store = 'auto'\n", "cli_auth_credentials_store = \"file\"\n"},
  };
  for (const Store& s : stores) {
    out = write(s.line, "razozuz", STANDARD_BASE_URL);
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->config.starts_with(s.after)) << out->config;
  }
  // The store setting is corrected when it is present but never added when it is absent.
  out = write("a = 1\n", "razozuz", STANDARD_BASE_URL);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->config.find("cli_auth_credentials_store"), std::string::npos);
}

TEST(WriterCodexTest, AuthJsonKeepsOtherMembers) {
  // A null key is replaced where it stands, and "auth_mode" is appended behind "tokens". The order
  // therefore differs from that of a new file, where "auth_mode" comes first. The missing final
  // newline stays missing.
  Result<Written> out = write("", "razozuz", STANDARD_BASE_URL, std::nullopt,
                              std::string("{\n  \"OPENAI_API_KEY\": null,\n  \"tokens\": {\"id\": 1}\n}"));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->auth,
            "{\n  \"OPENAI_API_KEY\": \"sk-new\",\n  \"tokens\": {\"id\": 1},\n  \"auth_mode\": \"apikey\"\n}");
  // Adding members to a one-line object spreads it over lines, the old member included.
  out = write("", "razozuz", STANDARD_BASE_URL, std::nullopt, std::string("{\"last_refresh\": \"x\"}"));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->auth,
            "{\n  \"last_refresh\": \"x\",\n  \"auth_mode\": \"apikey\",\n  \"OPENAI_API_KEY\": \"sk-new\"\n}");
}

TEST(WriterCodexTest, TablesInTheWayAreRefused) {
  const std::string message(CODEX_TOML_MESSAGE);
  struct Case {
    std::string config;
    std::string site;
    std::string message;  // empty: written
  };
  // Most rows put a table, in one of its spellings, where the writer needs a plain value; others
  // put a plain value or an array of tables where it needs a table. The "razozuz_custom" row is
  // the exception: the id counts as taken and the writer moves on to "razozuz_custom_2".
  const Case cases[] = {
      {"[model]\nx = 1\n", "razozuz", message},
      {"model_providers = \"x\"\n", "razozuz", message},
      {"[[model_providers]]\nx = 1\n", "razozuz", message},
      {"model_providers.razozuz = 5\n", "razozuz", message},
      {"model_providers.razozuz_custom = 5\n", "custom", ""},
      {"[model_providers.razozuz.base_url]\n", "razozuz", message},
      {"[model_provider]\n", "razozuz", message},
      {"[cli_auth_credentials_store]\n", "razozuz", message},
      // A dotted table, an implicit table and an array of tables refuse like a header.
      {"model.x = 1\n", "razozuz", message},
      {"[model.sub]\n", "razozuz", message},
      {"[[model]]\n", "razozuz", message},
      {"cli_auth_credentials_store.x = 1\n", "razozuz", message},
      {"[[model_providers.razozuz.wire_api]]\n", "razozuz", message},
      {"model_providers.razozuz.requires_openai_auth.x = 1\n", "razozuz", message},
      {"[model_providers.razozuz.model_catalog_url]\nx = 1\n", "razozuz", message},
      {"[[model_providers.razozuz]]\nx = 1\n", "razozuz", message},
  };
  for (const Case& c : cases) {
    // A model is passed in every row so that the writer has to set "model"; the rows with a table
    // of that name depend on it.
    Result<Written> out =
        write(c.config, c.site, c.site == "custom" ? "https://c.example" : STANDARD_BASE_URL, std::string("m"));
    if (c.message.empty()) {
      ASSERT_TRUE(out.has_value()) << c.config;
      EXPECT_EQ(provider_in_use(out->config), "razozuz_custom_2");
    } else {
      // A refusal yields no text at all, only the one fixed message, whichever key was in the way.
      ASSERT_FALSE(out.has_value()) << c.config;
      EXPECT_EQ(out.error(), c.message);
    }
  }
}

// Keys that "name" or "model_catalog_url" hold as tables are not set: "name" is kept whatever
// it holds, and "model_catalog_url" is removed on every site but the standard one.
TEST(WriterCodexTest, TablesUnderKeysThatAreNotSet) {
  // The provider table exists here only through its sub-table's header. Both "model_catalog_url"
  // headers and their keys disappear, the provider gets a header of its own under the same id, and
  // [tui] is left as it was.
  Result<Written> out = write(
      "[model_providers.razozuz_ent.model_catalog_url]\nx = 1\n\n[model_providers.razozuz_ent.model_catalog_url.y]\n"
      "z = 1\n\n[tui]\nbell = true\n",
      "ent", ENT_BASE_URL);
  ASSERT_TRUE(out.has_value()) << out.error();
  EXPECT_EQ(out->config,
            "model_provider = \"razozuz_ent\"\n\n[model_providers.razozuz_ent]\nname = \"razozuz_ent\"\nbase_url = \"" +
                ENT_BASE_URL + "\"\nwire_api = \"responses\"\nrequires_openai_auth = true\n\n[tui]\nbell = true\n");

  out = write("[model_providers.razozuz.name]\nx = 1\n", "razozuz", STANDARD_BASE_URL);
  ASSERT_TRUE(out.has_value()) << out.error();
  TomlDocument doc = toml(out->config);
  // "name" is still a table with its old content, while "base_url" beside it is written as usual.
  EXPECT_EQ(doc.find({"model_providers", "razozuz"}, "name")->kind, TomlKind::Table);
  EXPECT_EQ(doc.find({"model_providers", "razozuz", "name"}, "x")->integer, 1);
  EXPECT_EQ(doc.find({"model_providers", "razozuz"}, "base_url")->text, STANDARD_BASE_URL);
}

// Texts with quotes, backslashes, control characters and non-ASCII letters read back as they
// went in, from config.toml and from auth.json.
TEST(WriterCodexTest, TextsReadBackUnchanged) {
  // Chosen to break a naive writer: a line break can't stand raw in a one-line TOML string,
  // control characters need escapes, and runs of three quotes would end a multi-line string early.
  const std::string texts[] = {"a\\b", "q\"uote", "模型-é", "tab\there", "line\nbreak", "\x01\x7f", "'''", "\"\"\""};
  for (const std::string& text : texts) {
    Result<ToolDocuments> docs = parse_documents(Tool::Codex, {std::string(), std::nullopt});
    ASSERT_TRUE(docs.has_value());
    Result<std::vector<std::string>> out =
        write_documents(std::move(*docs), Site::Custom, "https://h/" + text, text, text);
    ASSERT_TRUE(out.has_value()) << text;
    // Both outputs are parsed together, as the key is read back from auth.json and the rest from
    // config.toml.
    Result<ToolDocuments> again = parse_documents(Tool::Codex, {(*out)[0], (*out)[1]});
    ASSERT_TRUE(again.has_value()) << (*out)[0] << (*out)[1];
    const TomlDocument& config = std::get<CodexDocuments>(*again).config_toml;
    EXPECT_EQ(config.root().get("model")->text, text);
    EXPECT_EQ(current_provider_table(config)->get("base_url")->text, "https://h/" + text);
    EXPECT_EQ(current_key(*again), text);
  }
}

TEST(WriterCodexTest, EveryFormOfProviderTable) {
  // The same provider as nested inline tables, an inline table under a header, dotted keys, and a
  // table implied by a sub-table; then a file with only another provider, and an empty inline
  // table. TOML doesn't let a later header extend an inline table, so the writer can't simply
  // append [model_providers.razozuz] to each of these.
  const std::string cases[] = {
      "model_providers = { razozuz = { name = \"r\", base_url = \"" + STANDARD_BASE_URL + "\", env_key = \"K\" } }\n",
      "[model_providers]\nrazozuz = { base_url = \"" + STANDARD_BASE_URL + "\" }\n",
      "[model_providers]\nrazozuz.name = \"r\"\nrazozuz.env_key = \"K\"\nx = 1\n",
      "model_providers.razozuz.name = \"r\"\n",
      "[model_providers.razozuz.auth]\ncommand = \"x\"\n",
      "[model_providers.other]\nname = \"o\"\n\n[projects.x]\ny = 1\n",
      "model_providers = {}\n",
  };
  for (const std::string& before : cases) {
    Result<Written> out = write(before, "razozuz", STANDARD_BASE_URL);
    ASSERT_TRUE(out.has_value()) << before << out.error();
    Result<ToolDocuments> docs = parse_documents(Tool::Codex, {out->config, out->auth});
    ASSERT_TRUE(docs.has_value()) << out->config;
    // The exact text differs from form to form, so the check is on meaning: the output is
    // recognised as the standard site, its table can be found, and no credential key is left in
    // it.
    EXPECT_EQ(detect_site(*docs).site, Site::Razozuz) << out->config;
    const TomlNode* table = current_provider_table(std::get<CodexDocuments>(*docs).config_toml);
    ASSERT_NE(table, nullptr);
    for (std::string_view key : CREDENTIAL_KEYS) EXPECT_FALSE(table->contains(key)) << out->config;
  }
}

// Real-looking config.toml files: after the write, everything the writer doesn't own is as it
// was, line by line and in meaning.
TEST(WriterCodexTest, EverythingElseSurvives) {
  // In turn: inline tables, a quoted path with backslashes and a pinned comment; a BOM, CRLF, a
  // foreign "razozuz" table and a profile with its own "model"; tabs, a multi-line string, arrays
  // of tables and no final newline; and a provider written as a dotted key.
  const std::string files[] = {
      "# Codex settings\nmodel = \"o3\"\napproval_policy = \"on-request\"\nsandbox_mode = \"workspace-write\"\n\n"
      "[mcp_servers.docs]\ncommand = \"npx\"\nargs = [\"-y\", \"@docs/mcp\"]  # pinned\nenv = { TOKEN = \"t\" }\n\n"
      "[projects.\"C:\\\\Users\\\\me\\\\repo\"]\ntrust_level = \"trusted\"\n\n[windows]\nsandbox = \"elevated\"\n",
      "\xEF\xBB\xBFmodel_provider = \"openai\"\r\n\r\n[model_providers.razozuz]\r\nname = \"not ours\"\r\n"
      "base_url = \"https://proxy.example/v1\"\r\n\r\n[profiles.fast]\r\nmodel = \"gpt-4.1\"\r\n",
      "\tmodel\t=\t'''\nmulti\n'''\n[[skills]]\nname = \"a\"\n[[skills]]\nname = \"b\"\n[tui]\nnotifications = true",
      "model_providers.local = { name = \"ollama\", base_url = \"http://localhost:11434/v1\" }\n"
      "[features]\nweb_search = true # on\n",
  };
  for (const std::string& before : files) {
    Result<Written> out = write(before, "razozuz", STANDARD_BASE_URL, std::string("gpt-new"));
    ASSERT_TRUE(out.has_value()) << before << out.error();
    TomlDocument in = toml(before);
    TomlDocument after = toml(out->config);
    // Read from the output, not assumed: in the second file "razozuz" is foreign, so our table is
    // "razozuz_2" there.
    std::string id = provider_in_use(out->config);
    // Names what the writer may change: three root keys and everything below its own provider
    // table. Other providers and a "model" inside a profile have other paths and are compared.
    auto owned = [&](const std::vector<std::string>& path) {
      if (path.size() == 1) {
        return path[0] == "model_provider" || path[0] == "model" || path[0] == "cli_auth_credentials_store";
      }
      // The size check also covers an empty path, for which path[0] would be out of range.
      return path.size() >= 2 && path[0] == "model_providers" && path[1] == id;
    };
    nlohmann::json want = test::toml_meaning(in, owned), got = test::toml_meaning(after, owned);
    // The writer may have to create "model_providers". With its own table left out, an empty
    // object remains that the input never had, so it is dropped. When the input had one, nothing
    // is dropped and the two are compared as they are.
    if (!want.contains("model_providers") && got["model_providers"] == nlohmann::json::object()) {
      got.erase("model_providers");
    }
    EXPECT_EQ(want.dump(), got.dump()) << out->config;
    std::vector<test::Span> spans;
    // The spans are offsets into the old text and mark the lines that may change. A key that is
    // absent or has no line of its own adds none.
    for (const char* key : {"model", "model_provider"}) {
      if (const TomlNode* n = in.root().get(key); n && n->line) spans.push_back({n->line->begin, n->line->end - 1});
    }
    EXPECT_TRUE(test::keeps_lines(before, out->config, spans)) << out->config;
  }
}

TEST(WriterCodexTest, AWriteReadsTheWholeFileOnlyOnce) {
  // The file as Codex grows it: trusted projects and MCP servers around the provider tables.
  auto projects = [](int from) {
    // A hundred project tables numbered from the argument on. A file that uses the block twice has
    // to pass 0 and 100, as TOML refuses a table that is defined twice.
    std::string out;
    for (int i = from; i < from + 100; ++i) {
      out += "[projects.\"/home/u/p" + std::to_string(i) + "\"]\ntrust_level = \"trusted\"\n\n";
    }
    return out;
  };
  const std::string mcp =
      "[mcp_servers.docs]\ncommand = \"npx\"\nargs = [\"-y\", \"docs\"]\nenv = { MODE = 'fast' }\n\n";
  struct Case {
    const char* name;
    std::string config;
    const char* site;
  };
  // The three kinds of edit: adding a root key and a table to a file without one, changing and
  // removing keys in the middle with much text behind them, and adding a second table while the
  // selected id changes.
  const Case cases[] = {
      {"first configure", "model = \"gpt-5\"  # mine\n\n" + projects(0) + mcp, "razozuz"},
      {"own table in the middle",
       "model_provider = \"razozuz\"\n\n" + projects(0) +
           "[model_providers.razozuz]\nname = \"razozuz\"\nbase_url = \"" + STANDARD_BASE_URL +
           "\"\nenv_key = \"K\"\n\n" + mcp + projects(100),
       "razozuz"},
      {"switch to another site",
       "model_provider = \"razozuz\"\nmodel = \"m\"\n" + mcp + "[model_providers.razozuz]\nbase_url = \"" +
           STANDARD_BASE_URL + "\"\n\n" + projects(0),
       "ent"},
  };
  for (const Case& c : cases) {
    Result<ToolDocuments> docs = parse_documents(Tool::Codex, {c.config, std::nullopt});
    ASSERT_TRUE(docs.has_value()) << c.name;
    // A reference into docs, so that write_codex edits the document in place and its parse count
    // and layout can be read afterwards.
    CodexDocuments& codex = std::get<CodexDocuments>(*docs);
    // The url has to go with the site, or the table would be written with another site's address.
    const std::string url = std::string(c.site) == "ent" ? ENT_BASE_URL : STANDARD_BASE_URL;
    ASSERT_TRUE(write_codex(codex, *catalog::parse_site(c.site), url, "sk-new", std::nullopt).has_value()) << c.name;
    // Counts the parse in parse_documents alone: the edits have to update the document without
    // reading the whole text again.
    EXPECT_EQ(codex.config_toml.full_parses(), 1u) << c.name;
    TomlDocument again = toml(codex.config_toml.text());
    // The other half of the bargain: the document updated piece by piece must match one parsed
    // from the final text.
    EXPECT_EQ(test::toml_layout(codex.config_toml), test::toml_layout(again)) << c.name;
    // Follows "model_provider" to its table, so after the switch it must reach the new table and
    // not the old one.
    EXPECT_EQ(current_provider_table(again)->get("base_url")->text, url) << c.name;
  }
}

}  // namespace
}  // namespace rz::config
