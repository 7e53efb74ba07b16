// The desktop program. Until the window lands it starts headless: it builds the application,
// runs the setup hook and exits.
#include <iostream>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "lib/application.h"
#include "platform/linux/system_ports.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  rz::headless::Output out(std::cout);
  rz::headless::HeadlessUi ui(out);
  rz::headless::FileClipboard clipboard(std::nullopt);
  static rz::platform::SystemPorts system;
  rz::lib::Application application(ui, system.ports(clipboard, system.opener()), args);
  application.setup();
  std::cout << "Razozuz " << RAZOZUZ_VERSION << "\n";
  std::cout.flush();
  std::quick_exit(0);
}
