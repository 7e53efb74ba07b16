#include "platform/windows/desktop_apps.h"

#include "platform/windows/environment.h"
#include "platform/windows/script_runner.h"

namespace rz::platform {

DesktopPorts system_desktop_ports() {
  static WindowsScriptRunner scripts;
  static WinVerifyTrustService trust;
  static WindowsAppQueries queries;
  static ProcessEnvironment env;
  return DesktopPorts{scripts, trust, queries, env, true};
}

}  // namespace rz::platform
