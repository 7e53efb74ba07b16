// A stand-in for Node.js in end-to-end tests, built for the system the tests run on. It answers
// "--version" with v22.11.0 and runs no script: for `node SCRIPT ...` it prints the text of the
// script's console.log("...") line, so a fixture package's command answers what its script
// says (tests/support/npm_installs.h).
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_text.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  // Read as the system hands them over (UTF-16 on Windows): the script may lie in a folder
  // named in Chinese.
  const std::vector<std::string> args = rz::platform::program_arguments(argc, argv);
  if (args.size() < 2) return 9;
  if (args[1] == "--version") {
    std::cout << "v22.11.0\n";
    return 0;
  }
  std::ifstream script(rz::platform::path_from_utf8(args[1]), std::ios::binary);
  const std::string_view open = "console.log(\"", close = "\")";
  for (std::string line; std::getline(script, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= open.size() + close.size() && line.starts_with(open) && line.ends_with(close)) {
      std::cout << line.substr(open.size(), line.size() - open.size() - close.size()) << "\n";
      return 0;
    }
  }
  return 1;
}
