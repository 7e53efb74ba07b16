// The real process environment (the wide one, as UTF-8).
#pragma once

#include "platform/environment.h"

namespace rz::platform {

class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override;
};

}  // namespace rz::platform
