// The process environment, read through a port so tests can hand in their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rz::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value; absent when it is not set (an empty value is returned as empty).
  virtual std::optional<std::string> get(std::string_view name) const = 0;
};

}  // namespace rz::platform
