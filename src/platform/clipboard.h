// The system clipboard's text.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "core/log_text.h"

namespace rz::platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The clipboard's text; absent when it holds no text. The error text is for logs only.
  virtual LogResult<std::optional<std::string>> read_text() = 0;
};

}  // namespace rz::platform
