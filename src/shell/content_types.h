// The content type of an embedded file, by its extension. Shared by the shell and the build
// tool that makes the table.
#pragma once

#include <array>
#include <string_view>

#include "core/text.h"

namespace rz::shell {

inline constexpr std::string_view HTML_CONTENT_TYPE = "text/html; charset=utf-8";

inline std::string_view content_type_for(std::string_view path) {
  struct ByExtension {
    std::string_view extension;
    std::string_view type;
  };
  constexpr std::array<ByExtension, 15> types = {{
      {".html", HTML_CONTENT_TYPE},
      {".htm", HTML_CONTENT_TYPE},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string_view extension = name.substr(dot);
  for (const auto& entry : types)
    if (equal_ignoring_ascii_case(extension, entry.extension)) return entry.type;
  return "application/octet-stream";
}

}  // namespace rz::shell
