// A stand-in for the terminal (Linux) or Windows PowerShell (Windows) in the launch tests: it
// writes the folder and the command it was handed (RAZOZUZ_DIR, RAZOZUZ_EXE) to the file that
// RAZOZUZ_RECORD_FILE names, a "name=value" line each, and ends. Arguments are ignored.
#include <fstream>
#include <map>
#include <string>

#include "platform/path_text.h"
#include "platform/process.h"

int main() {
  const std::map<std::string, std::string> env = rz::platform::environment_variables();
  const auto file = env.find("RAZOZUZ_RECORD_FILE");
  if (file == env.end()) return 2;
  auto value = [&](const char* name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  // Written beside and moved into place, so a reader never sees half of it.
  const std::filesystem::path target = rz::platform::path_from_utf8(file->second);
  std::filesystem::path partial = target;
  partial += ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << "dir=" << value("RAZOZUZ_DIR") << "\nexe=" << value("RAZOZUZ_EXE") << "\n";
    if (!out) return 3;
  }
  std::error_code ec;
  std::filesystem::rename(partial, target, ec);
  return ec ? 4 : 0;
}
