// Reads a command's JSON arguments by key, with the shell's argument failures:
//   invalid args `{key}` for command `{cmd}`: {description}
// A key the command does not read is ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace rz::lib {

class Args {
 public:
  Args(const Json& args, std::string_view command) : args_(args), command_(command) {}

  Result<std::string> string(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  // Absent and null both mean "not given".
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  // A text that must be one of the given names (a unit-variant enumeration).
  Result<std::string> one_of(std::string_view key, const std::vector<std::string_view>& names) const;

 private:
  const Json* find(std::string_view key) const;
  std::string invalid(std::string_view key, std::string_view description) const;
  std::string missing(std::string_view key) const;

  const Json& args_;
  std::string command_;
};

// How the JSON reader names an unexpected value: integer `5`, string "x", boolean `true`, ...
std::string describe_json_value(const Json& value);

}  // namespace rz::lib
