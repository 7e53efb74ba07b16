#include "lib/args.h"

namespace rz::lib {

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

const Json* Args::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  if (it == args_.end()) return nullptr;
  return &*it;
}

std::string Args::invalid(std::string_view key, std::string_view description) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " +
         std::string(description);
}

std::string Args::missing(std::string_view key) const {
  return invalid(key, "command " + command_ + " missing required key " + std::string(key));
}

Result<std::string> Args::string(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return fail(missing(key));
  if (!value->is_string()) {
    return fail(invalid(key, "invalid type: " + describe_json_value(*value) + ", expected a string"));
  }
  return value->get<std::string>();
}

Result<bool> Args::boolean(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return fail(missing(key));
  if (!value->is_boolean()) {
    return fail(invalid(key, "invalid type: " + describe_json_value(*value) + ", expected a boolean"));
  }
  return value->get<bool>();
}

Result<std::optional<std::string>> Args::optional_string(std::string_view key) const {
  const Json* value = find(key);
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) {
    return fail(invalid(key, "invalid type: " + describe_json_value(*value) + ", expected a string"));
  }
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::string> Args::one_of(std::string_view key,
                                 const std::vector<std::string_view>& names) const {
  std::string expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) expected += (i + 1 == names.size()) ? " or " : ", ";
    expected += "`" + std::string(names[i]) + "`";
  }
  const Json* value = find(key);
  if (!value) return fail(missing(key));
  if (!value->is_string()) {
    return fail(invalid(key, "invalid type: " + describe_json_value(*value) + ", expected " + expected));
  }
  auto text = value->get<std::string>();
  for (auto name : names) {
    if (text == name) return text;
  }
  return fail(invalid(key, "unknown variant `" + text + "`, expected " + expected));
}

}  // namespace rz::lib
