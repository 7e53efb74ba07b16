// The lossless readers against the public corpora: toml-test (TOML 1.0) and JSONTestSuite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/documents/json_document.h"
#include "config/documents/toml_document.h"
#include "core/json.h"
#include "support/temp_dir.h"

namespace rz::config {
namespace {

namespace fs = std::filesystem;

// The build has to define RAZOZUZ_TESTDATA_DIR as a string literal for this path to compile.
const fs::path TOML_TESTS_DIR = fs::path(RAZOZUZ_TESTDATA_DIR) / "toml-test" / "tests";

// The document's meaning in toml-test's tagged JSON form.
nlohmann::json tagged(const TomlNode& node) {
  // Values are strings even for numbers and booleans, as in the expected files: the integer 7
  // becomes {"type":"integer","value":"7"}.
  auto leaf = [](const char* type, std::string value) {
    return nlohmann::json{{"type", type}, {"value", std::move(value)}};
  };
  // Tables and arrays become plain JSON containers; only leaves carry a type. Inline and header
  // tables give the same output, since how a table was written is not part of its meaning.
  switch (node.kind) {
    case TomlKind::Table:
    case TomlKind::InlineTable: {
      nlohmann::json out = nlohmann::json::object();
      // `keys` and `children` run in parallel, so the same index gives a name and its value.
      for (std::size_t i = 0; i < node.keys.size(); ++i) out[node.keys[i]] = tagged(*node.children[i]);
      return out;
    }
    case TomlKind::Array:
    case TomlKind::ArrayOfTables: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& e : node.elements) out.push_back(tagged(*e));
      return out;
    }
    case TomlKind::String: return leaf("string", node.text);
    case TomlKind::Integer: return leaf("integer", std::to_string(node.integer));
    case TomlKind::Boolean: return leaf("bool", node.boolean ? "true" : "false");
    case TomlKind::Float: {
      // The special values are spelled out by hand because stream output for them varies between
      // platforms.
      if (std::isnan(node.number)) return leaf("float", "nan");
      if (std::isinf(node.number)) return leaf("float", node.number > 0 ? "inf" : "-inf");
      std::ostringstream ss;
      // 17 significant digits are enough for any double to survive the trip to text and back.
      ss.precision(17);
      ss << node.number;
      return leaf("float", ss.str());
    }
    case TomlKind::OffsetDateTime: return leaf("datetime", node.text);
    case TomlKind::LocalDateTime: return leaf("datetime-local", node.text);
    case TomlKind::LocalDate: return leaf("date-local", node.text);
    case TomlKind::LocalTime: return leaf("time-local", node.text);
  }
  return nullptr;
}

// Accepts an optional sign before inf, nan or a number: "+inf" loses its plus and gives HUGE_VAL,
// "-inf" gives -HUGE_VAL. The sign of a nan is dropped, since the comparison treats nans alike.
double float_of(std::string text) {
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  bool negative = !text.empty() && text[0] == '-';
  std::string body = negative ? text.substr(1) : text;
  if (body == "inf") return negative ? -HUGE_VAL : HUGE_VAL;
  if (body == "nan") return std::nan("");
  return std::strtod(text.c_str(), nullptr);
}

// Brings equal times to one spelling. "1987-07-05 17:45:56.500+00:00" becomes
// "1987-07-05T17:45:56.5Z": the space turns into T, the zero offset into Z, and the fraction loses
// its trailing zeros. Other offsets stay as written, so the same instant in two zones still
// differs.
std::string normal_datetime(std::string text) {
  for (char& c : text) {
    if (c == 't' || c == ' ') c = 'T';
    if (c == 'z') c = 'Z';
  }
  if (text.ends_with("+00:00") || text.ends_with("-00:00")) text = text.substr(0, text.size() - 6) + "Z";
  // Trailing zeros of the fraction don't change the time.
  std::size_t dot = text.find('.');
  if (dot != std::string::npos) {
    // `end` stops at the first character after the fraction, so a Z or an offset behind it
    // survives the erase.
    std::size_t end = dot + 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    std::size_t last = end;
    while (last > dot + 1 && text[last - 1] == '0') --last;
    // When the fraction is all zeros, as in ".000", the dot has to go as well.
    if (last == dot + 1) last = dot;
    text.erase(last, end - last);
  }
  return text;
}

// Walks the expected tree and stops at the first difference. `where` is filled at the innermost
// mismatch and gets table keys put in front on the way out, giving for example "a.b.1 vs 2"; array
// positions are not recorded.
bool same_meaning(const nlohmann::json& got, const nlohmann::json& want, std::string& where) {
  // A real table may have keys named type and value, but its members are then tagged objects or
  // arrays. Requiring a string value tells the two apart.
  bool want_leaf = want.is_object() && want.size() == 2 && want.contains("type") && want.contains("value") &&
                   want["value"].is_string();
  if (want_leaf) {
    if (!got.is_object() || !got.contains("type") || got["type"] != want["type"]) {
      where = want.dump() + " vs " + got.dump();
      return false;
    }
    std::string type = want["type"];
    std::string a = got["value"], b = want["value"];
    bool same;
    if (type == "float") {
      double x = float_of(a), y = float_of(b);
      // A nan never equals itself, so two nans need their own check. Comparing numbers instead of
      // text lets "1e3" match "1000".
      same = (std::isnan(x) && std::isnan(y)) || x == y;
    } else if (type.starts_with("date") || type.starts_with("time")) {
      // These two prefixes cover the four tags: datetime, datetime-local, date-local and
      // time-local.
      same = normal_datetime(a) == normal_datetime(b);
    } else {
      same = a == b;
    }
    if (!same) where = b + " vs " + a;
    return same;
  }
  if (want.is_object()) {
    // With equal sizes, finding each expected key also proves that there are no extra ones.
    if (!got.is_object() || got.size() != want.size()) {
      where = "table " + want.dump().substr(0, 80);
      return false;
    }
    for (auto& [k, v] : want.items()) {
      if (!got.contains(k) || !same_meaning(got[k], v, where)) {
        where = k + "." + where;
        return false;
      }
    }
    return true;
  }
  if (want.is_array()) {
    if (!got.is_array() || got.size() != want.size()) {
      where = "array size";
      return false;
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (!same_meaning(got[i], want[i], where)) return false;
    }
    return true;
  }
  where = "unexpected " + want.dump();
  return false;
}

// Reads the corpus's list of files for TOML 1.0, which names valid and invalid cases together. An
// unreadable list gives an empty result, not an error; the minimum counts in the tests catch that.
std::vector<std::string> toml_files() {
  std::ifstream list(TOML_TESTS_DIR / "files-toml-1.0.0");
  std::vector<std::string> out;
  for (std::string line; std::getline(list, line);) {
    if (line.ends_with(".toml")) out.push_back(line);
  }
  return out;
}

TEST(DocumentsCorpusTest, TomlValidFilesRoundTripAndKeepTheirMeaning) {
  std::size_t valid = 0;
  for (const std::string& name : toml_files()) {
    if (!name.starts_with("valid/")) continue;
    ++valid;
    std::string text = rz::test::read_file(TOML_TESTS_DIR / name);
    ParseResult<TomlDocument> doc = TomlDocument::parse(text);
    // ASSERT rather than EXPECT, because the lines below dereference the document.
    ASSERT_TRUE(doc.has_value()) << name << ": " << doc.error().text();
    EXPECT_EQ(doc->text(), text) << name;
    // Drops the five characters of ".toml", so valid/a.toml is checked against valid/a.json.
    std::string json_name = name.substr(0, name.size() - 5) + ".json";
    nlohmann::json want = nlohmann::json::parse(rz::test::read_file(TOML_TESTS_DIR / json_name));
    std::string where;
    EXPECT_TRUE(same_meaning(tagged(doc->root()), want, where)) << name << ": " << where;
  }
  // Guards against passing with nothing tested when the corpus is missing or the list is cut
  // short.
  EXPECT_GT(valid, 150u);
}

TEST(DocumentsCorpusTest, TomlInvalidFilesAreRefused) {
  std::size_t invalid = 0;
  for (const std::string& name : toml_files()) {
    if (!name.starts_with("invalid/")) continue;
    ++invalid;
    EXPECT_FALSE(TomlDocument::parse(rz::test::read_file(TOML_TESTS_DIR / name)).has_value()) << name;
  }
  EXPECT_GT(invalid, 400u);
}

TEST(DocumentsCorpusTest, JsonTestSuiteInStrictMode) {
  fs::path dir = fs::path(RAZOZUZ_TESTDATA_DIR) / "json-test-suite" / "test_parsing";
  std::size_t seen = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    std::string text = rz::test::read_file(entry.path());
    ParseResult<JsonDocument> doc = JsonDocument::parse(text, JsonMode::Strict);
    // The file name carries the verdict: y_ must parse and n_ must fail. The rest may go either
    // way, so they only have to keep their text if accepted, and they are not counted.
    if (name.starts_with("y_")) {
      ++seen;
      ASSERT_TRUE(doc.has_value()) << name << ": " << doc.error().text();
      EXPECT_EQ(doc->text(), text) << name;
      // Relaxed mode may accept more than strict mode but never less.
      EXPECT_TRUE(JsonDocument::parse(text, JsonMode::Relaxed).has_value()) << name;
    } else if (name.starts_with("n_")) {
      ++seen;
      EXPECT_FALSE(doc.has_value()) << name;
    } else if (doc) {
      EXPECT_EQ(doc->text(), text) << name;
    }
  }
  EXPECT_GT(seen, 250u);
}

}  // namespace
}  // namespace rz::config
