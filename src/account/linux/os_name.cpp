#include "account/os_name.h"

namespace rz::account {

std::string_view os_short_name() { return "linux"; }

}  // namespace rz::account
