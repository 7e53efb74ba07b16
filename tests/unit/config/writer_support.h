// Helpers for the writer tests: what of a document must survive a write, compared between the
// input and the output with the members the writer owns masked out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/documents/json_document.h"
#include "config/documents/toml_document.h"
#include "config/documents/workbuddy_entries.h"

namespace rz::config::test {

// A JSON value's shape: names as written, values as written, order kept; members for which
// `masked` (path of decoded names) is true are left out.
using JsonMask = std::function<bool(const std::vector<std::string>& path)>;

inline nlohmann::json json_shape(const std::string& text, const JsonNode& node, const JsonMask& masked,
                                 std::vector<std::string>& path) {
  if (node.is_object()) {
    nlohmann::json out = nlohmann::json::array();
    for (const JsonMember& m : node.members) {
      path.push_back(m.name.value_or("?"));
      if (!masked(path)) {
        out.push_back({text.substr(m.name_begin, m.name_end - m.name_begin), json_shape(text, m.value, masked, path)});
      }
      path.pop_back();
    }
    return {{"object", out}};
  }
  if (node.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (std::size_t i = 0; i < node.elements.size(); ++i) {
      path.push_back(std::to_string(i));
      if (!masked(path)) out.push_back(json_shape(text, node.elements[i], masked, path));
      path.pop_back();
    }
    return {{"array", out}};
  }
  return text.substr(node.begin, node.end - node.begin);
}

inline nlohmann::json json_shape(const JsonDocument& doc, const JsonMask& masked) {
  std::vector<std::string> path;
  return json_shape(doc.text(), doc.root(), masked, path);
}

// The comments of a relaxed JSON text, outside the spans given, in order.
inline std::vector<std::string> json_comments(const std::string& text) {
  std::vector<std::string> out;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
      std::size_t end = text[i + 1] == '/' ? text.find('\n', i) : text.find("*/", i) + 2;
      if (end == std::string::npos) end = text.size();
      std::string comment = text.substr(i, end - i);
      while (!comment.empty() && comment.back() == '\r') comment.pop_back();
      out.push_back(comment);
      i = end - 1;
    }
  }
  return out;
}

// models.json: the shape of the input as read and of the output with what the writer owns
// masked: "availableModels", the owned entry's "id", "url" and "apiKey", and the whole entry
// in the output when the writer created it ("models" itself when it was absent or null).
// Equal shapes mean nothing else changed.
inline std::pair<nlohmann::json, nlohmann::json> workbuddy_shapes(const JsonDocument& in, const JsonDocument& out) {
  std::optional<std::size_t> owned_in = owned_workbuddy_index(in.root());
  std::optional<std::size_t> owned_out = owned_workbuddy_index(out.root());
  const JsonNode* models = in.root().find("models");
  const bool new_models = models == nullptr || models->kind == JsonKind::Null;
  auto mask = [new_models](std::optional<std::size_t> owned, bool whole) {
    return [owned, whole, new_models](const std::vector<std::string>& path) {
      if (path.size() == 1 && (path[0] == "availableModels" || (new_models && path[0] == "models"))) return true;
      if (path.size() < 2 || path[0] != "models" || !owned || path[1] != std::to_string(*owned)) return false;
      return path.size() == 2 ? whole : (path[2] == "id" || path[2] == "url" || path[2] == "apiKey");
    };
  };
  return {json_shape(in, mask(owned_in, false)), json_shape(out, mask(owned_out, !owned_in.has_value()))};
}

// A TOML document's meaning in toml-test's tagged form, owned keys left out.
using TomlMask = std::function<bool(const std::vector<std::string>& path)>;

inline nlohmann::json toml_meaning(const TomlNode& node, const TomlMask& masked, std::vector<std::string>& path) {
  switch (node.kind) {
    case TomlKind::Table:
    case TomlKind::InlineTable: {
      nlohmann::json out = nlohmann::json::object();
      for (std::size_t i = 0; i < node.keys.size(); ++i) {
        path.push_back(node.keys[i]);
        if (!masked(path)) out[node.keys[i]] = toml_meaning(*node.children[i], masked, path);
        path.pop_back();
      }
      return out;
    }
    case TomlKind::Array:
    case TomlKind::ArrayOfTables: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& e : node.elements) out.push_back(toml_meaning(*e, masked, path));
      return out;
    }
    case TomlKind::String: return {{"string", node.text}};
    case TomlKind::Integer: return {{"integer", node.integer}};
    case TomlKind::Boolean: return {{"bool", node.boolean}};
    case TomlKind::Float: return {{"float", std::to_string(node.number)}};
    default: return {{"datetime", node.text}};
  }
}

inline nlohmann::json toml_meaning(const TomlDocument& doc, const TomlMask& masked) {
  std::vector<std::string> path;
  return toml_meaning(doc.root(), masked, path);
}

// Where a JSON document's parse put everything: every value's kind and span, every name's and
// comma's offset. A document whose edits were read again in part must give what a whole parse
// of its text gives.
inline void json_layout(const JsonNode& node, std::ostringstream& out) {
  out << static_cast<int>(node.kind) << "@" << node.begin << "-" << node.end;
  if (node.text) out << "'" << *node.text << "'";
  out << "{";
  for (std::size_t i = 0; i < node.members.size(); ++i) {
    const JsonMember& m = node.members[i];
    out << m.name_begin << "-" << m.name_end << (m.quoted ? "q" : "u") << (m.name ? *m.name : "?") << ":";
    json_layout(m.value, out);
    out << ",";
  }
  for (const JsonNode& e : node.elements) {
    json_layout(e, out);
    out << ",";
  }
  for (std::size_t c : node.commas) out << c << ";";
  out << "}";
}

inline std::string json_layout(const JsonDocument& doc) {
  std::ostringstream out;
  json_layout(doc.root(), out);
  return out.str();
}

// Where a TOML document's parse put everything: each section's place and key/value lines, and
// each node's kind, form and spans in text offsets, keys in byte order. A document that edits
// re-read in part must give exactly what a whole parse of its text gives.
inline void toml_layout(const TomlNode& node, const std::string& path, std::ostringstream& out) {
  const std::size_t base = toml_base(node);
  out << path << " kind " << static_cast<int>(node.kind) << " form " << static_cast<int>(node.form);
  if (node.home != nullptr) out << " value " << base + node.value.begin << "-" << base + node.value.end;
  if (node.line) out << " line " << base + node.line->begin << "-" << base + node.line->end;
  if (node.section != nullptr) out << " section " << node.section->header_begin;
  if (node.inline_owner != nullptr) out << " member " << node.member_index;
  if (node.extra) {
    for (const auto& m : node.extra->members) out << " [" << base + m.key_begin << "-" << base + m.value_end << "]";
    if (node.extra->dotted_section != nullptr) out << " dotted in " << node.extra->dotted_section->header_begin;
  }
  out << "\n";
  std::vector<std::size_t> order(node.keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return node.keys[a] < node.keys[b]; });
  for (std::size_t i : order) {
    EXPECT_EQ(node.get(node.keys[i]), node.children[i].get()) << path << "." << node.keys[i];
    toml_layout(*node.children[i], path + "." + node.keys[i], out);
  }
  for (std::size_t i = 0; i < node.elements.size(); ++i)
    toml_layout(*node.elements[i], path + "[" + std::to_string(i) + "]", out);
}

inline std::string toml_layout(const TomlDocument& doc) {
  std::ostringstream out;
  for (const auto& s : doc.sections()) {
    out << "section " << s->header_begin << "-" << s->header_end << "-" << s->end << "\n";
  }
  toml_layout(doc.root(), "", out);
  return out.str();
}

// The lines of `text` (line breaks kept out), trailing commas dropped so that a comma added
// after a last member doesn't count as a change.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t comment = line.find(" //");
    std::string body = comment == std::string::npos ? line : line.substr(0, comment);
    std::string rest = comment == std::string::npos ? "" : line.substr(comment);
    while (!body.empty() && (body.back() == ',' || body.back() == ' ')) body.pop_back();
    out.push_back(body + rest);
  }
  return out;
}

struct Span {
  std::size_t begin;
  std::size_t end;
};

// Every line of `before` that meets none of the `owned` spans appears in `after`, in the same
// order.
inline ::testing::AssertionResult keeps_lines(const std::string& before, const std::string& after,
                                              const std::vector<Span>& owned) {
  std::vector<std::string> want = lines_of(before);
  std::vector<std::string> got = lines_of(after);
  std::size_t j = 0;
  std::size_t line_begin = 0;
  for (const std::string& line : want) {
    std::size_t line_end = before.find('\n', line_begin);
    if (line_end == std::string::npos) line_end = before.size();
    bool is_owned = false;
    for (const Span& span : owned) is_owned = is_owned || (span.begin <= line_end && line_begin < span.end);
    line_begin = line_end + 1;
    if (is_owned) continue;
    while (j < got.size() && got[j] != line) ++j;
    if (j == got.size()) return ::testing::AssertionFailure() << "line lost: [" << line << "]";
    ++j;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace rz::config::test
