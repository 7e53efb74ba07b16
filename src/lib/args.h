// Reads a command's JSON arguments by key, with the shell's argument failures:
//   invalid args `{key}` for command `{cmd}`: {description}
// The description is the JSON reader's own ("invalid type: integer `5`, expected a string",
// "command install missing required key mirror", ...). A key the command does not read is
// ignored; arguments that are not a JSON object have none of their keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/ids.h"
#include "core/json.h"
#include "core/result.h"

namespace rz::lib {

class Args {
 public:
  Args(const Json& args, std::string_view command) : args_(args), command_(command) {}

  Result<std::string> string(std::string_view key) const;
  // An application id, read as a string: the one place a request's id becomes a typed value.
  Result<catalog::AppId> app_id(std::string_view key) const;
  // A service site, read as a string; none for a name that is no site the program knows (the
  // command answers that in its turn).
  Result<std::optional<catalog::Site>> site(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  // Absent and null both mean "not given".
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  // A file-system path given as text; absent and null both mean "not given".
  Result<std::optional<std::string>> optional_path(std::string_view key) const;
  // One of a fixed set of names (an enumeration of plain variants). The reader takes the name
  // as a string, or as an object with that one key whose value is null.
  Result<std::string> one_of(std::string_view key, const std::vector<std::string_view>& names) const;

 private:
  const Json* find(std::string_view key) const;
  Result<std::optional<std::string>> optional_text(std::string_view key, std::string_view expected) const;
  std::string invalid(std::string_view key, std::string_view description) const;
  std::string missing(std::string_view key) const;

  const Json& args_;
  std::string command_;
};

// How the JSON reader names an unexpected value: null, boolean `true`, integer `5`,
// floating point `1.5`, string "x", sequence, map. Of a string longer than 64 characters only
// the first 64 are quoted, followed by "…".
std::string describe_json_value(const Json& value);

// The failure for arguments that nest deeper than MAX_ARGUMENT_DEPTH under their member `key`.
std::string arguments_too_deep_message(std::string_view command, std::string_view key);

}  // namespace rz::lib
