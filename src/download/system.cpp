// What the download rules ask of the system.
#include "download/sources.h"
#include "platform/system_info.h"

namespace rz::download {

std::string_view host_os() { return platform::os_name(); }

std::string_view native_arch() { return platform::machine_arch(); }

}  // namespace rz::download
