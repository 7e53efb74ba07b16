// The command handler the shell calls for every request from the page.
#pragma once

#include <span>
#include <string_view>

#include "app/app_handle.h"
#include "lib/request.h"

namespace rz::lib {

enum class Runs { Inline, Task };

struct CommandInfo {
  std::string_view name;
  Runs runs;
  bool takes_permit;
};

// The commands in the order they are registered.
std::span<const CommandInfo> command_table();

// Hands the request to its command: an inline body answers before this returns, a task is
// started and answers later. False when the name is none of the table's (compared exactly, byte
// for byte); the request is then untouched and the shell answers it with its not-found text.
bool invoke_dispatch(const app::AppHandle& app, Request& request);

// Reads a command's arguments exactly as its request would, without running its body: the
// argument failure it would answer, or success when the body would run. A name that is no
// command fails with the shell's not-found text.
Status check_arguments(const app::AppHandle& app, std::string_view name, const Json& args);

}  // namespace rz::lib
