// A strict-reader rule the JSON library does not give: within every object at one nesting
// depth, each of a few member names appears at most once (other members may repeat).
#pragma once

#include <initializer_list>
#include <string_view>

namespace rz::download {

// False also when the text is not JSON. Depth 1 is the top-level object's members, 2 the
// members of objects inside a top-level array or object, and so on.
bool keys_once_at_depth(std::string_view text, int depth, std::initializer_list<std::string_view> names);

}  // namespace rz::download
