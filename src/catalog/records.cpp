/*
 * Turns a JSON tree into catalog records and records back into JSON values. Reading goes top down:
 * the text becomes a tree, and each record level hands read_record a table of field names, a
 * parallel table of required flags and a visitor that stores a value by its field index. The first
 * failure travels up with its position, so a caller gets a whole catalog or an error, never a
 * partly filled one. Writing has no failure path and builds the values straight from the record.
 */
#include "catalog/records.h"

#include "catalog/document.h"
#include "catalog/record_reader.h"

namespace rz::catalog {

namespace reader {
namespace {

// Returns the bare error, not a result, so that readers with different value types can all return
// it.
std::unexpected<ParseError> wrong_type(const JsonNode& node, std::string_view field, std::string_view expected) {
  return parse_failure("invalid type for `" + std::string(field) + "`: expected " + std::string(expected), node.at);
}

}  // namespace

ParseResult<std::string> text(const JsonNode& node, std::string_view field) {
  if (node.kind != JsonNode::Kind::String) return wrong_type(node, field, "a string");
  return node.text;
}

ParseResult<std::optional<std::string>> optional_text(const JsonNode& node, std::string_view field) {
  // An explicit null succeeds with an empty optional, as if the key had been left out. Any other
  // non-string still fails in `text`, so a number is not mistaken for an absent value.
  if (node.is_null()) return std::optional<std::string>();
  return RZ_TRY(text(node, field));
}

ParseResult<std::uint64_t> unsigned_integer(const JsonNode& node, std::string_view field) {
  if (node.kind != JsonNode::Kind::Unsigned) return wrong_type(node, field, "an unsigned integer");
  return node.number;
}

ParseResult<std::optional<std::uint64_t>> optional_unsigned_integer(const JsonNode& node, std::string_view field) {
  if (node.is_null()) return std::optional<std::uint64_t>();
  return RZ_TRY(unsigned_integer(node, field));
}

// Null is not accepted here: `"hidden": null` is refused, while leaving the key out keeps the
// record's default.
ParseResult<bool> boolean(const JsonNode& node, std::string_view field) {
  if (node.kind != JsonNode::Kind::Boolean) return wrong_type(node, field, "a boolean");
  return node.boolean;
}

}  // namespace reader

namespace {

ParseResult<Asset> read_asset(const JsonNode& node) {
  // The visitor's index is a position in these parallel tables: 0 is `url`, 1 is `sha256`. Only
  // `url` must be present.
  static constexpr std::string_view fields[] = {"url", "sha256"};
  static constexpr bool required[] = {true, false};
  Asset asset;
  RZ_CHECK(reader::read_record(node, "Asset", fields, required, [&](std::size_t f, const JsonNode& v) -> ParseStatus {
    if (f == 0) asset.url = RZ_TRY(reader::text(v, fields[f]));
    else asset.sha256 = RZ_TRY(reader::optional_text(v, fields[f]));
    return {};
  }));
  return asset;
}

// A repeated key is no error here: the later entry replaces the earlier one.
ParseResult<std::map<std::string, Asset>> read_assets(const JsonNode& node) {
  if (node.kind != JsonNode::Kind::Object) return parse_failure("invalid type for `assets`: expected a map", node.at);
  std::map<std::string, Asset> assets;
  for (std::size_t m = 0; m < node.keys.size(); ++m) {
    // Each entry is read even when a later one will replace it, so a malformed first entry under a
    // repeated key still fails the whole map.
    assets.insert_or_assign(node.keys[m], RZ_TRY(read_asset(node.items[m])));
  }
  return assets;
}

ParseResult<Kind> read_kind(const JsonNode& node, std::string_view field) {
  const std::string text = RZ_TRY(reader::text(node, field));
  auto kind = parse_kind(text);
  if (!kind)
    return parse_failure("unknown variant `" + text + "`, expected one of `desktop`, `cli`, `runtime`", node.at);
  return *kind;
}

ParseResult<App> read_app(const JsonNode& node) {
  // Three things must move together when a field is added: its name here, its flag at the same
  // position in `required`, and its case number below. `alias` is index 2, so `required[2]` is
  // false and case 2 stores it. The order also decides which missing field is reported: without
  // both `id` and `name`, the error names `id`.
  static constexpr std::string_view fields[] = {
      "id",       "name",    "alias", "icon",    "vendor",  "kind",   "instructionFile", "description",
      "homepage", "package", "bin",   "minNode", "version", "hidden", "assets"};
  static constexpr bool required[] = {true, true,  false, true,  true,  true,  false, true,
                                      true, false, false, false, false, false, false};
  App app;
  auto visit = [&](std::size_t f, const JsonNode& v) -> ParseStatus {
    const std::string_view field = fields[f];
    switch (f) {
      // Any string passes here, the empty one included; the form of an id is checked later, by
      // validate_catalog, for a refreshed catalog. The AppId constructor also attaches the
      // built-in record when the text names one.
      case 0: app.id = AppId(RZ_TRY(reader::text(v, field))); break;
      case 1: app.name = RZ_TRY(reader::text(v, field)); break;
      case 2: app.alias = RZ_TRY(reader::optional_text(v, field)); break;
      case 3: app.icon = RZ_TRY(reader::text(v, field)); break;
      case 4: app.vendor = RZ_TRY(reader::text(v, field)); break;
      case 5: app.kind = RZ_TRY(read_kind(v, field)); break;
      case 6: app.instruction_file = RZ_TRY(reader::optional_text(v, field)); break;
      case 7: app.description = RZ_TRY(reader::text(v, field)); break;
      case 8: app.homepage = RZ_TRY(reader::text(v, field)); break;
      case 9: app.package = RZ_TRY(reader::optional_text(v, field)); break;
      case 10: app.bin = RZ_TRY(reader::optional_text(v, field)); break;
      case 11: app.min_node = RZ_TRY(reader::optional_unsigned_integer(v, field)); break;
      case 12: app.version = RZ_TRY(reader::optional_text(v, field)); break;
      case 13: app.hidden = RZ_TRY(reader::boolean(v, field)); break;
      case 14: app.assets = RZ_TRY(read_assets(v)); break;
    }
    return {};
  };
  RZ_CHECK(reader::read_record(node, "App", fields, required, visit));
  return app;
}

ParseResult<Catalog> read_catalog_node(const JsonNode& node) {
  static constexpr std::string_view fields[] = {"revision", "apps"};
  static constexpr bool required[] = {true, true};
  Catalog catalog;
  auto visit = [&](std::size_t f, const JsonNode& v) -> ParseStatus {
    if (f == 0) {
      catalog.revision = RZ_TRY(reader::unsigned_integer(v, fields[f]));
      return {};
    }
    // `items` also holds an object's member values, so without this check an object would be read
    // as if it were a list of applications.
    if (v.kind != JsonNode::Kind::Array) return parse_failure("invalid type for `apps`: expected a sequence", v.at);
    catalog.apps.clear();
    catalog.apps.reserve(v.items.size());
    // One bad application fails the whole catalog; the document's order is kept.
    for (const JsonNode& item : v.items) catalog.apps.push_back(RZ_TRY(read_app(item)));
    return {};
  };
  RZ_CHECK(reader::read_record(node, "Catalog", fields, required, visit));
  return catalog;
}

// Both arms are wrapped in Value because the conditional operator needs one common type for a text
// and a null.
Value optional_value(const std::optional<std::string>& text) { return text ? Value(*text) : Value(nullptr); }

}  // namespace

ParseResult<Catalog> read_catalog(std::string_view text) {
  // The tree lives only for this call; the records copy their strings out of it.
  JsonNode root = RZ_TRY(read_json_document(text));
  return read_catalog_node(root);
}

// The nulls written here are read back by read_app as absent values, so the written form stays
// readable by the same rules.
Value write_app(const App& app) {
  Value out = Value::object();
  out["id"] = app.id.text();
  out["name"] = app.name;
  if (app.alias) out["alias"] = *app.alias;
  out["icon"] = app.icon;
  out["vendor"] = app.vendor;
  out["kind"] = kind_name(app.kind);
  if (app.instruction_file) out["instructionFile"] = *app.instruction_file;
  out["description"] = app.description;
  out["homepage"] = app.homepage;
  out["package"] = optional_value(app.package);
  out["bin"] = optional_value(app.bin);
  out["minNode"] = app.min_node ? Value(*app.min_node) : Value(nullptr);
  out["version"] = optional_value(app.version);
  out["hidden"] = app.hidden;
  Value assets = Value::object();
  // The map iterates in byte order of its keys, so entries are added in that order whatever order
  // the document had.
  for (const auto& [key, asset] : app.assets) {
    Value entry = Value::object();
    entry["url"] = asset.url;
    entry["sha256"] = optional_value(asset.sha256);
    assets[key] = std::move(entry);
  }
  out["assets"] = std::move(assets);
  return out;
}

Value write_apps(const std::vector<App>& apps) {
  Value out = Value::array();
  for (const App& app : apps) out.push_back(write_app(app));
  return out;
}

}  // namespace rz::catalog
