#include "updater/platform.h"

namespace rz::updater {

std::string_view platform_key() {
#if defined(__x86_64__) || defined(_M_X64)
  return "windows-x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "windows-aarch64";
#else
  return "";
#endif
}

}  // namespace rz::updater
