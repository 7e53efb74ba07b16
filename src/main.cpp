// The desktop program: window "main" on GTK 3 + WebKitGTK, until the last window closes.
#include <cstdlib>
#include <iostream>

#include "shell/program.h"

int main(int argc, char** argv) {
  int status = rz::shell::run_program(argc, argv);
  std::cout.flush();
  std::cerr.flush();
  // Tasks still running (a command, the installer sweep) are abandoned with the process.
  std::quick_exit(status);
}
