#include "support/npm_installs.h"

#include <fstream>
#include <stdexcept>

#include "platform/system_info.h"
#include "support/run.h"

namespace rz::test {
namespace {

namespace fs = std::filesystem;

bool on_windows() { return platform::os_name() == "windows"; }

void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

fs::path modules_dir(const fs::path& prefix) {
  return on_windows() ? prefix / "node_modules" : prefix / "lib" / "node_modules";
}

// The shim npm writes on Windows for a command whose script is `script` (relative to the prefix,
// with backslashes), as cmd-shim makes it.
std::string cmd_shim(const std::string& script) {
  return "@ECHO off\r\nGOTO start\r\n:find_dp0\r\nSET dp0=%~dp0\r\nEXIT /b\r\n:start\r\nSETLOCAL\r\n"
         "CALL :find_dp0\r\n\r\nIF EXIST \"%dp0%\\node.exe\" (\r\n  SET \"_prog=%dp0%\\node.exe\"\r\n"
         ") ELSE (\r\n  SET \"_prog=node\"\r\n  SET PATHEXT=%PATHEXT:;.JS;=;%\r\n)\r\n\r\n"
         "endLocal & goto #_undefined_# 2>NUL || title %COMSPEC% & \"%_prog%\"  \"%dp0%\\" +
         script + "\" %*\r\n";
}

// `package` with one command whose script (relative to the package) prints `output`.
fs::path install_package(const fs::path& prefix, const std::string& package, const std::string& bin,
                         const std::string& script, const std::string& output) {
  const fs::path package_dir = modules_dir(prefix) / fs::path(package);
  write(package_dir / "package.json", "{\"name\":\"" + package + "\",\"bin\":{\"" + bin + "\":\"" + script + "\"}}\n");
  write(package_dir / fs::path(script), "#!/usr/bin/env node\nconsole.log(\"" + output + "\")\n");
  // npm makes a command's script executable (the bit means nothing on Windows).
  fs::permissions(package_dir / fs::path(script),
                  fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
  const fs::path commands = npm_command_dir(prefix);
  fs::create_directories(commands);
  if (on_windows()) {
    std::string relative = "node_modules/" + package + "/" + script;
    for (char& c : relative) {
      if (c == '/') c = '\\';
    }
    write(commands / (bin + ".cmd"), cmd_shim(relative));
    write(commands / (bin + ".ps1"), "#!/usr/bin/env pwsh\n# " + relative + "\n");
    write(commands / bin, "#!/bin/sh\n# " + relative + "\n");
    return commands / (bin + ".cmd");
  }
  const fs::path link = commands / bin;
  fs::remove(link);
  fs::create_symlink(fs::path("..") / "lib" / "node_modules" / fs::path(package) / fs::path(script), link);
  return link;
}

}  // namespace

fs::path user_npm_prefix(const fs::path& home) {
  return on_windows() ? home / "AppData" / "Roaming" / "npm" : home / ".local";
}

fs::path npm_command_dir(const fs::path& prefix) { return on_windows() ? prefix : prefix / "bin"; }

fs::path install_npm_package(const fs::path& prefix, const std::string& package, const std::string& bin,
                             const std::string& version_output) {
  return install_package(prefix, package, bin, "cli.js", version_output);
}

fs::path install_node(const fs::path& dir) {
  const fs::path commands = npm_command_dir(dir);
  fs::create_directories(commands);
  const fs::path stand_in = build_dir() / "tests" / ("razozuz-test-node" RAZOZUZ_EXE_SUFFIX);
  if (!fs::exists(stand_in)) throw std::runtime_error("missing " + stand_in.string());
  const fs::path node = commands / ("node" RAZOZUZ_EXE_SUFFIX);
  fs::copy_file(stand_in, node, fs::copy_options::overwrite_existing);
  fs::permissions(node, fs::perms::owner_all, fs::perm_options::add);
  install_package(dir, "npm", "npm", "bin/npm-cli.js", FIXTURE_NPM_VERSION);
  return commands;
}

std::string path_value(const std::vector<fs::path>& dirs) {
  std::string value;
  for (const auto& dir : dirs) {
    if (!value.empty()) value += on_windows() ? ';' : ':';
    value += dir.string();
  }
  return value;
}

}  // namespace rz::test
