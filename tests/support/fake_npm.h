// A stand-in for npm, a POSIX sh script: "--version" prints 10.9.2; an install lays out the
// package it was asked for in the folder after "--prefix", with a "codex" command printing
// "codex-cli VERSION". Two variables steer it:
//  - FAKE_NPM_LOG: a file that gets the install's arguments, one per line;
//  - FAKE_NPM_CHILD_FILE: the install first starts a child of its own that sleeps holding npm's
//    output, and writes the child's process id and its own there ("CHILD NPM");
//  - FAKE_NPM_PID_FILE: the install writes its process id there and sleeps instead.
#pragma once

#include <filesystem>

#include "support/https_server.h"

namespace rz::test {

// Writes the script as `folder`/npm, executable, and returns its path.
std::filesystem::path write_fake_npm(const std::filesystem::path& folder);

// A handler for a server standing in for registry.npmjs.org: the latest Codex CLI is 1.2.3, and
// anything else is not found.
Reply codex_registry(const HttpRequest& request);

}  // namespace rz::test
