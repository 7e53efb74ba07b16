// The catalog's records: the applications the program can install, detect, launch and
// configure. They are read from JSON by strict rules and written back in the fixed form the
// `catalog` command answers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/ids.h"
#include "core/json.h"
#include "core/parse_error.h"

namespace rz::catalog {

// One download of an application.
struct Asset {
  std::string url;
  std::optional<std::string> sha256;

  bool operator==(const Asset&) const = default;
};

// One application. The fields stand in their declaration order, which is also the written order.
struct App {
  AppId id;
  std::string name;
  std::optional<std::string> alias;
  std::string icon;
  std::string vendor;
  Kind kind = Kind::Cli;
  std::optional<std::string> instruction_file;
  std::string description;
  std::string homepage;
  std::optional<std::string> package;
  std::optional<std::string> bin;
  std::optional<std::uint64_t> min_node;
  std::optional<std::string> version;
  bool hidden = false;
  // Keyed "windows-" followed by an architecture name; byte order of the keys.
  std::map<std::string, Asset> assets;

  bool operator==(const App&) const = default;
};

struct Catalog {
  std::uint64_t revision = 0;
  std::vector<App> apps;

  bool operator==(const Catalog&) const = default;
};

// Reads a catalog document. The error names what is wrong (the first missing key in
// declaration order, a repeated field, a wrong type, a kind that is none of the three) and where;
// it is for logs, never for the user.
ParseResult<Catalog> read_catalog(std::string_view text);

// The written form of one application: every key in declaration order, `alias` and
// `instructionFile` only when present, `package`, `bin`, `minNode` and `version` as null when
// absent, `assets` always an object.
Value write_app(const App& app);

// A JSON array of `write_app`, in the given order.
Value write_apps(const std::vector<App>& apps);

}  // namespace rz::catalog
