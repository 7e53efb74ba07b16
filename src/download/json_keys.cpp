#include "download/json_keys.h"

#include <algorithm>
#include <string>

#include "core/json.h"

namespace rz::download {

bool keys_once_at_depth(std::string_view text, int depth, std::initializer_list<std::string_view> names) {
  auto parsed = parse_json_unique(text, [depth, names](std::span<const std::string> path, std::string_view name) {
    return static_cast<int>(path.size()) + 1 == depth && std::find(names.begin(), names.end(), name) != names.end();
  });
  return parsed.has_value();
}

}  // namespace rz::download
