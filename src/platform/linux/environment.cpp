#include "platform/linux/environment.h"

#include <cstdlib>
#include <string>

namespace rz::platform {

std::optional<std::string> ProcessEnvironment::get(std::string_view name) const {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace rz::platform
