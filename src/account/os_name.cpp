#include "account/os_name.h"

#include "platform/system_info.h"

namespace rz::account {

std::string_view os_short_name() { return platform::os_name(); }

}  // namespace rz::account
