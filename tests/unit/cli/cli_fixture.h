// Folders with fake Node.js tools for the installer's tests.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "cli/layout.h"
#include "cli/paths.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace rz::cli::test {

namespace fs = std::filesystem;

// Polls `condition` until it holds or `bound` has passed; true when it held.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// True once a shell's `echo $! > file` has finished: the file holds a whole line. The file
// exists, empty, a moment before the number is in it.
inline bool holds_a_pid(const fs::path& file) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !text.empty() && text.back() == '\n';
}

// An executable file with the given text.
inline fs::path write_program(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
  }
  chmod(file.c_str(), 0755);
  return file;
}

// What npm leaves in a prefix for a package whose command prints `version_output`.
inline fs::path write_npm_install(const fs::path& prefix, const std::string& package, const std::string& bin,
                                  const std::string& version_output) {
  fs::path package_dir = prefix / "lib" / "node_modules" / package;
  fs::create_directories(package_dir);
  {
    std::ofstream out(package_dir / "package.json");
    out << "{\"name\":\"" << package << "\",\"bin\":{\"" << bin << "\":\"cli.js\"}}";
  }
  write_program(package_dir / "cli.js", "#!/usr/bin/env node\nconsole.log(" + Json(version_output).dump() + ");\n");
  fs::create_directories(prefix / "bin");
  fs::path link = prefix / "bin" / bin;
  fs::remove(link);
  fs::create_symlink(fs::path("../lib/node_modules") / package / "cli.js", link);
  return link;
}

// A home folder, a PATH and the system facts the installer reads.
struct CliWorld {
  rz::test::TempDir dir;
  rz::test::FakeEnvironment env;
  rz::test::FakeFolders folders;
  LinuxLayout layout;
  fs::path home = dir.path() / "home";

  CliWorld() {
    fs::create_directories(home);
    folders.profile_dir = home;
    env.vars["PATH"] = "";
  }
  System system() const { return System{env, folders, layout}; }
  // Puts the folders on PATH, in order, before /usr/bin and /bin (where node is).
  void set_path(const std::vector<fs::path>& dirs, bool with_system = true) {
    std::string value;
    for (const auto& d : dirs) value += d.string() + ":";
    if (with_system) value += "/usr/bin:/bin";
    else if (!value.empty()) value.pop_back();
    env.vars["PATH"] = value;
  }
};

}  // namespace rz::cli::test
