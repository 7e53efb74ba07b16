#include "updater/platform.h"

namespace rz::updater {

std::string_view platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "";
#endif
}

}  // namespace rz::updater
