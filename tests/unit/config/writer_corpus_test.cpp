// The writers over every document of the public corpora: the output parses, carries what was
// written, and keeps the meaning and the lines of everything the writer doesn't own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/documents/site_detection.h"
#include "config/documents/writers.h"
#include "support/temp_dir.h"
#include "writer_support.h"

namespace rz::config {
namespace {

namespace fs = std::filesystem;

TEST(WriterCorpusTest, CodexOverEveryValidTomlFile) {
  const fs::path root = fs::path(RAZOZUZ_TESTDATA_DIR) / "toml-test" / "tests";
  // The suite's own list of files for TOML 1.0.0. If it can't be opened the loop never runs, and
  // the count at the end fails the test.
  std::ifstream list(root / "files-toml-1.0.0");
  const std::string url = *service_base_url(Tool::Codex, Site::Razozuz);
  std::size_t written = 0;
  for (std::string name; std::getline(list, name);) {
    // The list also names invalid documents and files that aren't TOML; they are passed over.
    if (!name.starts_with("valid/") || !name.ends_with(".toml")) continue;
    const std::string before = rz::test::read_file(root / name);
    Result<ToolDocuments> docs = parse_documents(Tool::Codex, {before, std::nullopt});
    ASSERT_TRUE(docs.has_value()) << name;
    Result<std::vector<std::string>> out =
        write_documents(std::move(*docs), Site::Razozuz, url, "sk", std::string("m"));
    if (!out) {
      // Only a document whose owned keys hold tables may refuse.
      EXPECT_EQ(out.error(), CODEX_TOML_MESSAGE) << name;
      continue;
    }
    ++written;
    Result<ToolDocuments> again = parse_documents(Tool::Codex, {(*out)[0], (*out)[1]});
    ASSERT_TRUE(again.has_value()) << name << "\n" << (*out)[0];
    EXPECT_EQ(detect_site(*again).site, Site::Razozuz) << name << "\n" << (*out)[0];

    // The first parse was moved into write_documents, so the input is parsed again to compare
    // with.
    TomlDocument in = std::move(*TomlDocument::parse(before));
    const TomlDocument& after = std::get<CodexDocuments>(*again).config_toml;
    // The id can carry a number when a document already uses ours, so it is read from the output.
    std::string id = after.root().get("model_provider")->text;
    auto owned = [&](const std::vector<std::string>& path) {
      if (path.size() == 1) {
        return path[0] == "model_provider" || path[0] == "model" || path[0] == "cli_auth_credentials_store";
      }
      return path.size() >= 2 && path[0] == "model_providers" && path[1] == id;
    };
    nlohmann::json want = test::toml_meaning(in, owned), got = test::toml_meaning(after, owned);
    // An empty "model_providers" left after our table is taken out is the writer's doing, not a
    // change to the document.
    if (!want.contains("model_providers") && got["model_providers"] == nlohmann::json::object()) {
      got.erase("model_providers");
    }
    EXPECT_EQ(want.dump(), got.dump()) << name << "\n" << (*out)[0];
    std::vector<test::Span> spans;
    // Any of the three root keys the writer sets may occur in a corpus file, so the line of each
    // may change.
    for (const char* key : {"model", "model_provider", "cli_auth_credentials_store"}) {
      if (const TomlNode* n = in.root().get(key); n && n->line) spans.push_back({n->line->begin, n->line->end - 1});
    }
    EXPECT_TRUE(test::keeps_lines(before, (*out)[0], spans)) << name << "\n" << (*out)[0];
  }
  // Refused documents aren't counted. The floor keeps the test from passing when the list is empty
  // or the writer refuses nearly everything.
  EXPECT_GT(written, 150u);
}

TEST(WriterCorpusTest, ClaudeOverEveryJsonObjectOfTheSuite) {
  const fs::path dir = fs::path(RAZOZUZ_TESTDATA_DIR) / "json-test-suite" / "test_parsing";
  std::size_t written = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string before = rz::test::read_file(entry.path());
    Result<ToolDocuments> docs = parse_documents(Tool::Claude, {before});
    if (!docs) continue;  // not an object, or a refused name
    // A copy, taken before docs is moved into the writer, as the old document is needed for the
    // comparison.
    JsonDocument in = std::get<ClaudeDocuments>(*docs).settings_json;
    Result<std::vector<std::string>> out =
        write_documents(std::move(*docs), Site::Razozuz, "https://u", "sk", std::nullopt);
    // Unlike the TOML writer, this one has no document it may refuse: whatever parsed must also be
    // written.
    ASSERT_TRUE(out.has_value()) << entry.path();
    ++written;
    Result<ToolDocuments> again = parse_documents(Tool::Claude, {out->front()});
    ASSERT_TRUE(again.has_value()) << out->front();
    const JsonDocument& after = std::get<ClaudeDocuments>(*again).settings_json;
    auto not_env = [](const std::vector<std::string>& path) { return path.size() == 1 && path[0] == "env"; };
    EXPECT_EQ(test::json_shape(in, not_env), test::json_shape(after, not_env)) << out->front();
    EXPECT_EQ(current_key(*again), "sk");
  }
  // Files that don't parse are skipped without a word, so a parser that refused them all would
  // pass without this floor.
  EXPECT_GT(written, 10u);
}

}  // namespace
}  // namespace rz::config
