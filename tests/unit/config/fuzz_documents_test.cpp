// Fuzzing the two editors: "parse then print is the identity", and a write over whatever
// parses gives a document that parses again, with everything the writer doesn't own kept.
//
// LLVMFuzzerTestOneInput is the libFuzzer entry point (the first byte picks the editor), so a
// clang build can run it under libFuzzer. Here a fixed, seeded loop feeds it random texts and
// mutations of the corpora for a fixed number of iterations.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <toml++/toml.h>

#include "config/documents/site_detection.h"
#include "config/documents/workbuddy_entries.h"
#include "config/documents/writers.h"
#include "writer_support.h"

namespace rz::config {
namespace {

// Reports a broken rule and unwinds out of the input. It never returns, so the callers can use a
// result straight after checking it. In the tests run catches the exception; under libFuzzer
// nothing here does, and the process ends on the input at fault.
[[noreturn]] void finding(const std::string& what, std::string_view input) {
  // PrintToString escapes bytes that cannot be printed, so the input can be copied from the log
  // into a test.
  ADD_FAILURE() << what << "\ninput (" << input.size() << " bytes): " << ::testing::PrintToString(std::string(input));
  throw std::runtime_error(what);
}

// Puts one text through all the JSON paths: parse and print in both modes, a Claude write, single
// edits, and a WorkBuddy write. A text that a parser refuses is no finding; the rules hold for
// what was accepted.
void fuzz_json(std::string_view input) {
  for (JsonMode mode : {JsonMode::Strict, JsonMode::Relaxed}) {
    ParseResult<JsonDocument> doc = JsonDocument::parse(std::string(input), mode);
    if (doc && doc->text() != input) finding("JSON parse/print is not the identity", input);
  }
  // settings.json: "env" is rebuilt, the rest keeps its shape.
  if (Result<ToolDocuments> docs = parse_documents(Tool::Claude, {std::string(input)})) {
    // A copy, because the documents are moved into write_documents next and the comparison needs
    // them as they were read.
    JsonDocument before = std::get<ClaudeDocuments>(*docs).settings_json;
    // The quote, backslash and control character in the values have to be escaped on writing and
    // come back the same when read. Whatever parse_documents accepts for Claude must also be
    // writable, so a failed write is a finding here.
    Result<std::vector<std::string>> out =
        write_documents(std::move(*docs), Site::Razozuz, "https://u\"\\", "k\x01", "m");
    if (!out) finding("Claude write failed: " + out.error(), input);
    Result<ToolDocuments> again = parse_documents(Tool::Claude, {out->front()});
    if (!again) finding("Claude output does not parse: " + out->front(), input);
    const JsonDocument& after = std::get<ClaudeDocuments>(*again).settings_json;
    // Matches the root member env alone. A member of that name deeper in the document has a longer
    // path and is still compared.
    auto not_env = [](const std::vector<std::string>& path) { return path.size() == 1 && path[0] == "env"; };
    if (test::json_shape(before, not_env) != test::json_shape(after, not_env))
      finding("Claude write changed more", input);
    const JsonNode* env = after.root().find("env");
    // The values are read back through the parser and compared decoded. The null check comes
    // first, since the reads after it go through env.
    if (env == nullptr || string_property(*env, "ANTHROPIC_BASE_URL") != "https://u\"\\" ||
        string_property(*env, "ANTHROPIC_AUTH_TOKEN") != "k\x01") {
      finding("Claude output lost the written values", input);
    }
  }
  // Edits read again only the value they change; the tree must be a whole parse's.
  for (JsonMode mode : {JsonMode::Strict, JsonMode::Relaxed}) {
    ParseResult<JsonDocument> doc = JsonDocument::parse(std::string(input), mode);
    // The edits below address members of the root by name, so an array or a plain value at the
    // root is passed over.
    if (!doc || !doc->root().is_object()) continue;
    // Takes the document by reference, so each call sees the text as the latest edit left it and
    // compares the patched tree with a fresh parse of that text.
    auto same_as_whole = [&](const char* what) {
      ParseResult<JsonDocument> whole = JsonDocument::parse(doc->text(), mode);
      if (!whole) finding(std::string(what) + " gave no JSON: " + doc->text(), input);
      if (test::json_layout(*doc) != test::json_layout(*whole)) {
        finding(std::string(what) + " left another tree than a whole parse:\n" + doc->text(), input);
      }
    };
    // The first member that holds an object or array, and that member's first member.
    for (const JsonMember& m : doc->root().members) {
      // A name that does not decode cannot be put in a path, so such a member is passed over.
      if (!m.name || !(m.value.is_object() || m.value.is_array())) continue;
      // The name and the kind are copied out before the first edit, because m points into the tree
      // that the edits change.
      const JsonPath path = {*m.name};
      const bool is_object = m.value.is_object();
      if (is_object) {
        if (doc->set_property(path, "new\"key", Value::array({1, "x"}))) same_as_whole("adding a member");
      } else {
        if (doc->append_element(path, Value::object({{"id", "m"}}))) same_as_whole("adding an element");
        // If the array started out empty, this takes out the element just added, which covers the
        // way back to an empty array.
        if (doc->remove_element(path, 0)) same_as_whole("removing an element");
      }
      // The container edited above shrinks to one string, and everything after it in the text has
      // to move along.
      if (doc->replace_value(path, Value("short"))) same_as_whole("replacing a value");
      // One container is enough, and the loop could not go on anyway: the edits have changed the
      // members it walks over.
      break;
    }
    // An empty path is the root. If the input already has a member "top", this replaces its value
    // instead of adding one.
    if (doc->set_property({}, "top", Value(true))) same_as_whole("adding a root member");
  }
  // models.json.
  if (Result<ToolDocuments> docs = parse_documents(Tool::WorkBuddy, {std::string(input)})) {
    JsonDocument before = std::get<WorkBuddyDocuments>(*docs).models_json;  // as read
    Result<std::vector<std::string>> out =
        write_documents(std::move(*docs), Site::Razozuz, "https://u/chat/completions", "k", "m");
    // Unlike the Claude write, this one may be refused without a finding. Only what it returns is
    // checked.
    if (out) {
      Result<ToolDocuments> again = parse_documents(Tool::WorkBuddy, {out->front()});
      if (!again) finding("WorkBuddy output does not parse: " + out->front(), input);
      if (workbuddy_model(*again) != "m" || current_key(*again) != "k")
        finding("WorkBuddy output lost the entry", input);
      // The first shape is what should be left of the old document and the second what the output
      // holds, each without what the writer may change.
      auto [want, got] = test::workbuddy_shapes(before, std::get<WorkBuddyDocuments>(*again).models_json);
      if (want != got) finding("WorkBuddy write changed more:\n" + out->front(), input);
    }
  }
}

// toml++ reads the same texts as TOML (a second opinion, here only).
bool tomlpp_accepts(std::string_view input) {
  // The parsed table is thrown away, since only whether parse throws counts. Exceptions other than
  // parse_error pass through and are not taken for a refusal.
  try {
    (void)toml::parse(input);
    return true;
  } catch (const toml::parse_error&) {
    return false;
  }
}

// Checks in order of dependence: toml++ agrees, the text prints back unchanged, edits leave the
// right tree, and a full write keeps what it does not own. Each step relies on the one before.
void fuzz_toml(std::string_view input) {
  ParseResult<TomlDocument> doc = TomlDocument::parse(std::string(input));
  // A text we accept must be one the other reader accepts too, or we could leave a config.toml
  // that the tool itself refuses. The other way round is allowed: refusing to edit a text where
  // TOML leaves room to read it either way (a dotted key adding to a table that a header created
  // only implicitly) keeps the user's file as it is and says so.
  if (doc && !tomlpp_accepts(input)) finding("accepted TOML that toml++ refuses", input);
  if (!doc) return;
  if (doc->text() != input) finding("TOML parse/print is not the identity", input);
  // The writer's edits re-read only what they change; the tree must be the one a whole parse
  // of the new text gives.
  {
    // std::nullopt stands for an auth.json that does not exist, so the input reaches only
    // config.toml.
    Result<ToolDocuments> edited = parse_documents(Tool::Codex, {std::string(input), std::nullopt});
    if (!edited) finding("parse_documents refused a valid config.toml", input);
    // A reference, so that write_codex edits this very document and its patched tree can be looked
    // at afterwards. write_documents hands back only texts, which would hide a wrong tree.
    CodexDocuments& codex = std::get<CodexDocuments>(*edited);
    if (write_codex(codex, Site::Custom, "https://custom.example/v1", "k", std::nullopt)) {
      ParseResult<TomlDocument> whole = TomlDocument::parse(codex.config_toml.text());
      if (!whole) finding("Codex output does not parse: " + codex.config_toml.text(), input);
      if (test::toml_layout(codex.config_toml) != test::toml_layout(*whole)) {
        finding("edits left another tree than a whole parse:\n" + codex.config_toml.text() + "\n" +
                    test::toml_layout(codex.config_toml) + "---\n" + test::toml_layout(*whole),
                input);
      }
    }
  }
  // Parsed again from the input, because the copy above has been edited by now.
  Result<ToolDocuments> docs = parse_documents(Tool::Codex, {std::string(input), std::nullopt});
  if (!docs) finding("parse_documents refused a valid config.toml", input);
  const TomlDocument& before = std::get<CodexDocuments>(*docs).config_toml;
  nlohmann::json before_meaning;
  std::string id;
  Result<std::vector<std::string>> out =
      write_documents(std::move(*docs), Site::Razozuz, "https://api.x/openai", "k", "m");
  if (!out) {
    // This message is the one refusal allowed, for a config.toml that reads but cannot take the
    // edits. Any other error is a finding.
    if (out.error() != CODEX_TOML_MESSAGE) finding("Codex write failed oddly: " + out.error(), input);
    return;
  }
  Result<ToolDocuments> again = parse_documents(Tool::Codex, {(*out)[0], (*out)[1]});
  if (!again) finding("Codex output does not parse: " + (*out)[0], input);
  if (current_key(*again) != "k") finding("Codex output has no key: " + (*out)[0], input);
  const TomlDocument& after = std::get<CodexDocuments>(*again).config_toml;
  // The output itself names its provider, and that name decides which table under model_providers
  // counts as the writer's.
  id = after.root().get("model_provider")->text;
  // The writer owns three root keys and its own provider table with everything in it. Other
  // providers have another second step in their path and so must come through unchanged.
  auto owned = [&](const std::vector<std::string>& path) {
    if (path.size() == 1) {
      return path[0] == "model_provider" || path[0] == "model" || path[0] == "cli_auth_credentials_store";
    }
    return path.size() >= 2 && path[0] == "model_providers" && path[1] == id;
  };
  // The input was accepted at the top of this function, so the result is used without another
  // check.
  ParseResult<TomlDocument> original = TomlDocument::parse(std::string(input));
  nlohmann::json want = test::toml_meaning(*original, owned), got = test::toml_meaning(after, owned);
  // If the input had no model_providers, the writer had to create it. With its own table left out
  // an empty parent remains, which is no change to the user's settings, so it is dropped before
  // comparing.
  if (!want.contains("model_providers") && got["model_providers"] == nlohmann::json::object()) {
    got.erase("model_providers");
  }
  if (want != got) finding("Codex write changed more:\n" + (*out)[0], input);
  (void)before;
}

}  // namespace
}  // namespace rz::config

// libFuzzer links to this function by its C name, so it has to stand outside the namespaces, which
// are closed before it and opened again after it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no choice of editor and no input.
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Only the lowest bit counts: odd is TOML and even is JSON. run passes 1 and 0 to match.
  if (data[0] & 1) {
    rz::config::fuzz_toml(input);
  } else {
    rz::config::fuzz_json(input);
  }
  return 0;
}

namespace rz::config {
namespace {

namespace fs = std::filesystem;

// Reads the test files below a directory whose names fit. A missing directory gives an empty list
// rather than an error, which the tests notice by the size of their pool.
std::vector<std::string> corpus(const fs::path& dir, std::string_view prefix, std::string_view extension) {
  std::vector<std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || !name.starts_with(prefix) || !name.ends_with(extension)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // Files of 4096 bytes or more are left out, which bounds the cost of an iteration.
    if (ss.str().size() < 4096) out.push_back(ss.str());
  }
  // Directories are walked in no fixed order. Sorting by content gives each text the same index on
  // each run, without which the same seed would pick other inputs.
  std::sort(out.begin(), out.end());
  return out;
}

const char* const SYNTAX_TOKENS[] = {"{",
                                     "}",
                                     "[",
                                     "]",
                                     ",",
                                     ":",
                                     "\"",
                                     "=",
                                     "\n",
                                     "\r\n",
                                     "#",
                                     "//",
                                     "/*",
                                     "*/",
                                     "'''",
                                     "\"\"\"",
                                     "[[",
                                     "]]",
                                     ".",
                                     "\\",
                                     "\xEF\xBB\xBF",
                                     " ",
                                     "\t",
                                     "model_providers",
                                     "razozuz",
                                     "env",
                                     "model_provider",
                                     "\"env\": {}",
                                     "a = 1\n",
                                     "[a]\n",
                                     "x.y = 2",
                                     "{ a = 1 }",
                                     "null",
                                     "true",
                                     "1e5",
                                     "\\u0000",
                                     "models",
                                     "\"apiKeyHelper\": 1,"};

// Changes a copy of the text one to four times, each time in one of five ways. The pool must not
// be empty, since its size is used as a divisor.
std::string mutate(std::mt19937& rng, std::string text, const std::vector<std::string>& pool) {
  int rounds = 1 + static_cast<int>(rng() % 4);
  for (int r = 0; r < rounds; ++r) {
    // Worked out anew each round, as the length changes. The value can equal the size, which
    // inserts at the very end.
    std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
    switch (rng() % 5) {
      case 0:  // insert a token
        text.insert(at, SYNTAX_TOKENS[rng() % std::size(SYNTAX_TOKENS)]);
        break;
      case 1:  // delete a run
        // An insert position may lie one past the last byte, so it is pulled back here and in the
        // next case. erase stops at the end of the text by itself if the run of up to eight bytes
        // is longer.
        if (!text.empty()) text.erase(std::min(at, text.size() - 1), 1 + rng() % 8);
        break;
      case 2:  // flip a byte
        // The new byte is always ASCII; bytes from 128 up, which can break UTF-8, come from the
        // last case.
        if (!text.empty()) text[std::min(at, text.size() - 1)] = static_cast<char>(rng() % 128);
        break;
      case 3: {  // splice in part of another input
        const std::string& other = pool[rng() % pool.size()];
        // An empty text has no start to pick, and the remainder by zero would be undefined.
        if (!other.empty()) {
          std::size_t from = rng() % other.size();
          text.insert(at, other.substr(from, 1 + rng() % 64));
        }
        break;
      }
      default:  // random bytes
        // Puts in up to five bytes, or none at all, which leaves the text as it is for this round.
        for (std::size_t n = rng() % 6; n > 0; --n)
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(std::min(at, text.size())),
                      static_cast<char>(rng() % 256));
    }
  }
  return text;
}

// RAZOZUZ_FUZZ_ITERATIONS and RAZOZUZ_FUZZ_SEED give longer or other runs by hand; the test
// itself always runs the same fixed loop.
void run(std::uint8_t editor, const std::vector<std::string>& pool, int iterations, std::uint32_t seed) {
  // atoi gives 0 for text that is no number, and the loop then runs no input at all.
  if (const char* n = std::getenv("RAZOZUZ_FUZZ_ITERATIONS")) iterations = std::atoi(n);
  if (const char* s = std::getenv("RAZOZUZ_FUZZ_SEED")) seed = static_cast<std::uint32_t>(std::atoll(s));
  // The standard fixes the sequence of mt19937 for a seed, and the code takes remainders of it
  // directly instead of using distributions, whose results differ between libraries. A seed
  // therefore gives the same inputs on each platform.
  std::mt19937 rng(seed);
  for (int i = 0; i < iterations; ++i) {
    std::string input = pool[rng() % pool.size()];
    // About one input in eight goes in unchanged, so the plain corpus is covered as well.
    if (rng() % 8 != 0) input = mutate(rng, input, pool);
    std::string data = std::string(1, static_cast<char>(editor)) + input;
    try {
      // Goes through the same entry point as libFuzzer, with the byte for the editor put in front,
      // so both ways of running test the same code.
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    } catch (const std::runtime_error&) {
      // The failure is already recorded, so the run ends at the first finding instead of reporting
      // many of the same kind.
      return;  // reported
    }
  }
}

TEST(FuzzDocumentsTest, JsonEditorSurvivesMutatedInputs) {
  std::vector<std::string> pool =
      corpus(fs::path(RAZOZUZ_TESTDATA_DIR) / "json-test-suite" / "test_parsing", "y_", ".json");
  // These texts add what the corpus of plain JSON lacks: comments, trailing commas, unquoted
  // names, a byte-order mark with CRLF, and the members that the two writers look for.
  pool.push_back("{\n  // c\n  \"env\": {\"A\": 1},\n  \"permissions\": {\"allow\": []},\n}\n");
  pool.push_back("[{\"razozuzProviderId\": \"razozuz\", \"id\": \"x\"}, {\"id\": \"y\"}]");
  pool.push_back("{\"models\": [], \"availableModels\": [\"a\", \"x\"]}");
  pool.push_back("{a: 1, b: [1, 2,], /* x */ }");
  pool.push_back(
      "\xEF\xBB\xBF{\r\n\t\"permissions\": {\"allow\": [\"Bash(ls)\"]}, // mine\r\n\t\"apiKeyHelper\": "
      "\"k.sh\"\r\n}\r\n");
  pool.push_back(
      "{\n  \"models\": [\n    {\"id\": \"a\", \"razozuzProviderId\": \"razozuz\", \"url\": \"u\"}\n  ],\n"
      "  \"availableModels\": [\"a\", \"m\"]\n}\n");
  // The six texts added by hand cannot reach this number, so the test fails if the corpus was not
  // found instead of passing with hardly any input.
  ASSERT_GT(pool.size(), 50u);
  run(0, pool, 6000, 20261231);
}

TEST(FuzzDocumentsTest, TomlEditorSurvivesMutatedInputs) {
  // The empty prefix lets every file name through, so the extension alone decides.
  std::vector<std::string> pool = corpus(fs::path(RAZOZUZ_TESTDATA_DIR) / "toml-test" / "tests" / "valid", "", ".toml");
  // The three texts added here already hold the provider by its own header, as an inline table,
  // and by a dotted key beside a header, so the writer has to change each form in place.
  pool.push_back("model = \"m\" # c\n[model_providers.razozuz]\nbase_url = \"https://other\"\n[projects.x]\na = 1\n");
  pool.push_back("model_providers = { razozuz = { name = \"r\" } }\n");
  pool.push_back("[model_providers]\nrazozuz.env_key = \"K\"\n[model_providers.razozuz.auth]\nx = 1\n");
  ASSERT_GT(pool.size(), 50u);
  run(1, pool, 6000, 20261231);
}

}  // namespace
}  // namespace rz::config
