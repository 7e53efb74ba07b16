#include "platform/system_info.h"

#include <windows.h>

namespace rz::platform {

std::string_view os_name() { return "windows"; }

std::string_view machine_arch() {
  // The machine's own processor, also when this x64 program runs emulated on ARM64.
  USHORT process = 0, native = 0;
  using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  auto fn = reinterpret_cast<IsWow64Process2Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2")));
  if (fn && fn(GetCurrentProcess(), &process, &native) && native == 0xAA64 /* IMAGE_FILE_MACHINE_ARM64 */) {
    return "aarch64";
  }
  return "x86_64";
}

}  // namespace rz::platform
