// A POSIX sh stand-in for Windows PowerShell: every run is logged (its RAZOZUZ_* variables,
// its argument count and a checksum of the -Command text), and answers with the next scripted
// line for its action ("<exit code> <output>", or "hang" to never end). The last line of a
// queue repeats. Runs go through the real script runner.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/script_runner.h"
#include "support/temp_dir.h"

namespace rz::desktop::testing {

inline const char* const STANDIN_SCRIPT = R"SH(#!/bin/sh
dir="$STANDIN_DIR"
key="${RAZOZUZ_ACTION:-${STANDIN_KEY:-script}}"
sum=$(printf '%s' "$5" | cksum | cut -d' ' -f1)
printf 'action=%s product=%s installer=%s families=%s publishers=%s argc=%s args=%s|%s|%s|%s command=%s\n' \
  "$key" "$RAZOZUZ_PRODUCT" "$RAZOZUZ_INSTALLER" "$RAZOZUZ_CODEX_FAMILIES" "$RAZOZUZ_WORKBUDDY_PUBLISHERS" \
  "$#" "$1" "$2" "$3" "$4" "$sum" >> "$dir/log"
queue="$dir/$key"
[ -f "$queue" ] || exit 0
line=$(head -n 1 "$queue")
if [ "$(wc -l < "$queue")" -gt 1 ]; then sed -i 1d "$queue"; fi
if [ "$line" = "hang" ]; then sleep 30 & wait; fi
code="${line%% *}"
rest="${line#* }"
if [ "$rest" != "$line" ]; then printf '%b' "$rest"; fi
exit "$code"
)SH";

class StandIn final : public platform::ScriptRunner {
 public:
  StandIn() {
    script_ = dir_.write("powershell.sh", STANDIN_SCRIPT);
    std::filesystem::permissions(script_, std::filesystem::perms(0755));
  }

  // The answers for one action ("detect", "running", ..., or `key` for scripts without one).
  void plan(const std::string& action, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    dir_.write(action, text);
  }

  platform::ScriptRun run(const platform::ScriptCommand& command, std::chrono::milliseconds timeout) override {
    platform::ScriptCommand copy = command;
    {
      std::lock_guard lock(mutex_);
      commands_.push_back(command);
      timeouts_.push_back(timeout);
    }
    copy.program = script_;
    copy.env["STANDIN_DIR"] = dir_.path().string();
    if (!command.env.contains("RAZOZUZ_ACTION")) copy.env["STANDIN_KEY"] = key;
    return real_.run(copy, cap ? std::min(timeout, *cap) : timeout);
  }

  // One line per run, in order.
  std::vector<std::string> log() const {
    std::vector<std::string> out;
    std::ifstream in(dir_.path() / "log");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::vector<platform::ScriptCommand> commands() {
    std::lock_guard lock(mutex_);
    return commands_;
  }
  std::vector<std::chrono::milliseconds> timeouts() {
    std::lock_guard lock(mutex_);
    return timeouts_;
  }

  std::string key = "script";                    // the queue of runs without RAZOZUZ_ACTION
  std::optional<std::chrono::milliseconds> cap;  // shortens the time-out a run really gets

 private:
  test::TempDir dir_;
  std::filesystem::path script_;
  platform::PosixScriptRunner real_;
  std::mutex mutex_;
  std::vector<platform::ScriptCommand> commands_;
  std::vector<std::chrono::milliseconds> timeouts_;
};

}  // namespace rz::desktop::testing
