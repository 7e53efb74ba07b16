// What the download rules ask of the system on Linux.
#include <sys/utsname.h>

#include <string>

#include "download/sources.h"

namespace rz::download {

std::string_view host_os() { return "linux"; }

std::string_view native_arch() {
  static const std::string arch = [] {
    utsname name{};
    if (::uname(&name) != 0) return std::string("x86_64");
    std::string machine = name.machine;
    return std::string(machine == "aarch64" || machine == "arm64" ? "aarch64" : "x86_64");
  }();
  return arch;
}

}  // namespace rz::download
