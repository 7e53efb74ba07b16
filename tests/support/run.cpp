#include "support/run.h"

#include <atomic>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/process.h"
#include "platform/system_info.h"

namespace rz::test {

std::vector<std::string> RunResult::lines() const {
  std::vector<std::string> result;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) result.push_back(line);
  return result;
}

std::filesystem::path build_dir() { return RAZOZUZ_BUILD_DIR; }
std::filesystem::path source_dir() { return RAZOZUZ_SOURCE_DIR; }

std::filesystem::path invoke_path() { return build_dir() / "tools" / ("razozuz-invoke" RAZOZUZ_EXE_SUFFIX); }

std::map<std::string, std::string> home_env(const std::filesystem::path& home) {
  std::map<std::string, std::string> env = {{"HOME", home.string()},
                                            {"XDG_DATA_HOME", (home / "data").string()},
                                            {"XDG_CONFIG_HOME", (home / "config").string()},
                                            {"XDG_CACHE_HOME", (home / "cache").string()}};
  if (platform::os_name() == "windows") {
    // The known folders by their settings, local data where XDG_DATA_HOME puts it on Linux,
    // and the variables that name the same folders to the scripts and to npm.
    env["RAZOZUZ_PROFILE_DIR"] = home.string();
    env["RAZOZUZ_LOCAL_APP_DATA_DIR"] = (home / "data").string();
    env["RAZOZUZ_DOCUMENTS_DIR"] = (home / "Documents").string();
    env["RAZOZUZ_DOWNLOADS_DIR"] = (home / "Downloads").string();
    env["USERPROFILE"] = home.string();
    env["LOCALAPPDATA"] = (home / "data").string();
    env["APPDATA"] = (home / "AppData" / "Roaming").string();
  }
  return env;
}

std::pair<std::string, std::string> documents_setting(const std::filesystem::path& dir) {
  return {platform::os_name() == "windows" ? "RAZOZUZ_DOCUMENTS_DIR" : "XDG_DOCUMENTS_DIR", dir.string()};
}

namespace {

platform::ChildSpec child_spec(const std::filesystem::path& program, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& env) {
  platform::ChildSpec spec{program, args, platform::environment_variables(), std::nullopt, true};
  for (const auto& [k, v] : env) {
    if (v.empty()) spec.env.erase(k);
    else spec.env[k] = v;
  }
  return spec;
}

// No time-out of its own (CTest's applies) and the output read to its end, as a shell would.
constexpr auto FOREVER = std::chrono::hours(24);
const platform::CaptureLimits UNLIMITED{FOREVER, static_cast<std::size_t>(-1), FOREVER, true};

}  // namespace

RunResult run(const std::filesystem::path& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env) {
  const std::atomic<bool> never{false};
  platform::Captured ran = platform::run_captured(child_spec(program, args, env), UNLIMITED, never);
  if (ran.end == platform::Captured::End::NotStarted) throw std::runtime_error("cannot start " + program.string());
  RunResult result;
  result.status = ran.exit_code;
  result.out = std::move(ran.output);
  return result;
}

bool run_until_killed(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const std::function<bool()>& kill_now) {
  std::atomic<bool> kill{false};
  std::atomic<bool> ended{false};
  platform::Captured ran;
  std::thread runner([&] {
    ran = platform::run_captured(child_spec(program, args, env), UNLIMITED, kill);
    ended = true;
  });
  while (!ended && !kill) {
    if (kill_now()) kill = true;
  }
  runner.join();
  if (ran.end == platform::Captured::End::NotStarted) throw std::runtime_error("cannot start " + program.string());
  return ran.end == platform::Captured::End::Cancelled;
}

}  // namespace rz::test
