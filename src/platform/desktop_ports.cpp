#include <atomic>

#include "platform/desktop_apps.h"

namespace rz::platform {
namespace {

std::atomic<const DesktopPorts*> replaced{nullptr};

}  // namespace

void replace_desktop_ports(const DesktopPorts* ports) { replaced.store(ports); }

DesktopPorts native_desktop_ports() {
  if (const DesktopPorts* ports = replaced.load()) return *ports;
  return system_desktop_ports();
}

}  // namespace rz::platform
