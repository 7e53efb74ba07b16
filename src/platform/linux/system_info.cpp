#include "platform/system_info.h"

#include <sys/utsname.h>

#include <string>

namespace rz::platform {

std::string_view os_name() { return "linux"; }

std::string_view machine_arch() {
  static const std::string arch = [] {
    utsname name{};
    if (::uname(&name) != 0) return std::string("x86_64");
    std::string machine = name.machine;
    return std::string(machine == "aarch64" || machine == "arm64" ? "aarch64" : "x86_64");
  }();
  return arch;
}

}  // namespace rz::platform
