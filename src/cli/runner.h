// Runs a child program (never through a shell) with a time-out and a cancel flag, in a process
// group of its own so that everything it starts can be stopped with it.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "core/result.h"

namespace rz::cli {

// A program to start: its arguments, the variables it gets besides (or instead of) the
// program's own environment, and its working folder.
struct Process {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // overrides of the inherited environment
  std::optional<std::filesystem::path> cwd;
};

// At most this much of standard output is kept; the rest is read and dropped.
inline constexpr std::size_t OUTPUT_CAP = 262144;

// Standard output (invalid UTF-8 replaced by U+FFFD) when the program ends with exit code 0;
// otherwise one of the messages above. On a time-out or a cancel the whole process group is
// killed; so is it when a descendant still holds the output open 2 s after the program ended.
Result<std::string> run_command(const Process& process, std::chrono::milliseconds timeout,
                                const std::atomic<bool>& cancel);

// Text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace rz::cli
