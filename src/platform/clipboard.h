// The system clipboard's text.
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace rz::platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The clipboard's text; absent when it holds no text. The error text is for logs only.
  virtual std::expected<std::optional<std::string>, std::string> read_text() = 0;
};

}  // namespace rz::platform
