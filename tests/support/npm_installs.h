// npm packages and Node.js installed as npm and the Node.js installer lay them out on the system
// the tests run on, for finding and probing them through the program: on Linux PREFIX/bin
// links into PREFIX/lib/node_modules, on Windows PREFIX\<bin>.cmd shims naming
// PREFIX\node_modules. Commands run through the stand-in Node.js of
// tests/support/programs/fake_node.cpp, which prints the version a package's script names.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rz::test {

// The npm version the installed npm answers, and the Node.js version of the stand-in.
inline constexpr const char* FIXTURE_NPM_VERSION = "10.9.2";
inline constexpr const char* FIXTURE_NODE_VERSION = "22.11.0";

// The per-user npm prefix of a home made by `home_env`: ~/.local on Linux, %APPDATA%\npm on
// Windows.
std::filesystem::path user_npm_prefix(const std::filesystem::path& home);

// The folder of a prefix that holds its commands.
std::filesystem::path npm_command_dir(const std::filesystem::path& prefix);

// Installs `package` into `prefix` with the command `bin`, whose "--version" prints
// `version_output`; answers the command file that is found (the link, or the .cmd shim).
std::filesystem::path install_npm_package(const std::filesystem::path& prefix, const std::string& package,
                                          const std::string& bin, const std::string& version_output);

// Installs Node.js with its npm into `dir`, as its installer does (Linux: dir/bin/node and
// dir/bin/npm; Windows: dir\node.exe and dir\npm.cmd); answers the folder that goes on PATH.
std::filesystem::path install_node(const std::filesystem::path& dir);

// A PATH value of these folders, in the system's form.
std::string path_value(const std::vector<std::filesystem::path>& dirs);

}  // namespace rz::test
