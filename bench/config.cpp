// Configure time and memory: Claude Code's settings.json and Codex's config.toml of 10 KiB,
// 1 MiB and 3 MiB, each configured in a process of its own (the real file system, a memory
// credential store), with the wall time and peak RSS of that process printed beside a floor:
// the same JSON file copied with cp and rewritten by jq.
//
//   bench_config [--runs N] [--sizes KIB,KIB,...]
//   bench_config --configure claude|codex DIR   one configure of the fixture in DIR (a child)
//   bench_config --fixture claude|codex KIB FILE writes a fixture of that size
//
// The goals: Codex within 1.5x of Claude at 3 MiB; peak RSS under 32 MiB + 8x the file size.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_handle.h"
#include "config/service.h"
#include "platform/linux/clock.h"
#include "platform/linux/environment.h"
#include "platform/linux/known_folders.h"
#include "platform/linux/script_runner.h"
#include "platform/linux/secure_fs.h"
#include "platform/no_desktop_apps.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- the child: one configure ------------------------------------------------------------------

class MemoryCredentials final : public rz::platform::CredentialStore {
 public:
  rz::platform::CredentialResult<std::optional<std::string>> read(std::string_view entry) override {
    auto it = entries_.find(std::string(entry));
    if (it == entries_.end()) return std::optional<std::string>();
    return it->second;
  }
  rz::platform::CredentialResult<void> write_text(std::string_view entry, std::string_view text) override {
    entries_[std::string(entry)] = std::string(text);
    return {};
  }
  rz::platform::CredentialResult<void> write_bytes(std::string_view entry, std::string_view bytes) override {
    return write_text(entry, bytes);
  }
  rz::platform::CredentialResult<bool> remove(std::string_view entry) override {
    return entries_.erase(std::string(entry)) > 0;
  }

 private:
  std::map<std::string, std::string> entries_;
};

class NoClipboard final : public rz::platform::Clipboard {
 public:
  rz::LogResult<std::optional<std::string>> read_text() override { return std::nullopt; }
};

class NoOpener final : public rz::platform::Opener {
 public:
  rz::LogResult<void> open_url(std::string_view) override { return {}; }
  rz::LogResult<void> open_path(const fs::path&) override { return {}; }
};

class NoUi final : public rz::app::Ui {
 public:
  void emit(std::string_view, const rz::Value&) override {}
  void emit_to(std::string_view, std::string_view, const rz::Value&) override {}
  void post(std::function<void()> fn) override { fn(); }
  rz::app::Window* window(std::string_view) override { return nullptr; }
  rz::LogResult<void> show_analytics_page(std::string_view) override { return {}; }
};

bool is_codex(const rz::catalog::AppId& tool) { return tool.tool() == rz::catalog::Tool::Codex; }

const char* file_of(const rz::catalog::AppId& tool) {
  return is_codex(tool) ? ".codex/config.toml" : ".claude/settings.json";
}

// DIR holds the fixture; DIR/home is made afresh with the fixture in the tool's place, so every
// run writes the file and its first backup.
int configure_child(const rz::catalog::AppId& tool, const fs::path& dir) {
  const fs::path home = dir / "home";
  fs::remove_all(home);
  fs::create_directories((home / file_of(tool)).parent_path());
  fs::copy_file(dir / "fixture", home / file_of(tool));
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("CLAUDE_CONFIG_DIR");
  ::unsetenv("CODEX_HOME");
  ::unsetenv("XDG_DATA_HOME");

  rz::platform::ProcessEnvironment env;
  rz::platform::LinuxKnownFolders folders(env);
  MemoryCredentials credentials;
  rz::platform::PosixSecureFs disk;
  rz::platform::SystemClock clock;
  NoClipboard clipboard;
  NoOpener opener;
  NoUi ui;
  rz::app::Runtime runtime;
  rz::app::States states;
  rz::platform::PosixScriptRunner scripts;
  rz::platform::NoTrustService trust;
  rz::platform::NoAppQueries queries;
  rz::app::AppHandle app(ui,
                         rz::platform::Ports{folders, env, credentials, disk, clock, clipboard, opener,
                                             rz::platform::DesktopPorts{scripts, trust, queries, env, false}},
                         runtime, states);
  const std::string key = "sk-bench-" + std::to_string(::getpid());
  auto applied = rz::config::apply_configuration(app, tool, rz::catalog::Site::Razozuz, key, std::string("gpt-bench"),
                                                 true, std::nullopt);
  if (!applied) {
    std::fprintf(stderr, "%s\n", applied.error().c_str());
    return 1;
  }
  return 0;
}

// ---- fixtures ------------------------------------------------------------------------------------

// A settings.json of about `size` bytes: comments (unless `strict`, for jq), an "env" to be
// replaced, and a long list of permission rules, the way a well-used settings file grows.
std::string settings_json(std::size_t size, bool strict = false) {
  std::string out = strict ? "{\n" : "{\n  // written by hand\n";
  out +=
      "  \"model\": \"opus\",\n  \"env\": {\n    \"ANTHROPIC_BASE_URL\": \"https://old.example.com\",\n"
      "    \"ANTHROPIC_AUTH_TOKEN\": \"sk-old\",\n    \"DISABLE_TELEMETRY\": \"1\"\n  },\n  \"permissions\": {\n"
      "    \"allow\": [\n";
  for (int i = 0; out.size() < size; ++i) {
    out += "      \"Bash(npm run test -- --project p" + std::to_string(i) + ")\",\n";
    if (i % 50 == 0 && !strict) out += "      /* group " + std::to_string(i / 50) + " */\n";
  }
  out += "      \"Read(~/notes.md)\"\n    ],\n    \"deny\": []\n  },\n  \"hooks\": {}\n}\n";
  return out;
}

// A config.toml of about `size` bytes: top-level keys, trusted projects, MCP servers with
// arrays and inline tables, a foreign provider, comments.
std::string config_toml(std::size_t size) {
  std::string out =
      "# Codex settings\nmodel = \"gpt-5\"  # the default\napproval_policy = \"on-request\"\n\n"
      "[model_providers.other]\nname = \"Other\"\nbase_url = \"https://other.example.com/v1\"\nenv_key = "
      "\"OTHER_KEY\"\n\n";
  for (int i = 0; out.size() < size; ++i) {
    const std::string n = std::to_string(i);
    if (i % 8 == 0) {
      out += "[mcp_servers.server" + n + "]\ncommand = \"npx\"\nargs = [\"-y\", \"@example/server-" + n +
             "\", \"--port\", \"" + n + "\"]\nenv = { TOKEN = \"t" + n + "\", MODE = 'fast' }\n\n";
    } else {
      out += "[projects.\"/home/user/work/project-" + n + "\"]\ntrust_level = \"trusted\"  # added " + n + "\n\n";
    }
  }
  return out;
}

// ---- the parent ----------------------------------------------------------------------------------

struct Run {
  bool ok = false;
  double seconds = 0;
  double rss_mib = 0;
};

Run run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Run result;
  pid_t pid = 0;
  const auto began = Clock::now();
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return result;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  result.seconds = std::chrono::duration<double>(Clock::now() - began).count();
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  result.rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return result;
}

// The median time and the largest peak RSS of `runs` runs (after one warm-up).
Run measure(const std::vector<std::string>& args, int runs) {
  run(args);
  std::vector<double> times;
  Run out;
  out.ok = true;
  for (int i = 0; i < runs; ++i) {
    Run r = run(args);
    out.ok = out.ok && r.ok;
    times.push_back(r.seconds);
    out.rss_mib = std::max(out.rss_mib, r.rss_mib);
  }
  std::sort(times.begin(), times.end());
  out.seconds = times[times.size() / 2];
  return out;
}

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--configure") return configure_child(rz::catalog::AppId(argv[2]), argv[3]);
  if (argc == 5 && std::string(argv[1]) == "--fixture") {
    const std::size_t size = std::strtoull(argv[3], nullptr, 10) * 1024;
    write(argv[4], is_codex(rz::catalog::AppId(argv[2])) ? config_toml(size) : settings_json(size));
    return 0;
  }
  int runs = 5;
  std::vector<std::size_t> sizes_kib = {10, 1024, 3072};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (flag == "--sizes") {
      sizes_kib.clear();
      std::stringstream list(argv[i + 1]);
      for (std::string item; std::getline(list, item, ',');)
        sizes_kib.push_back(std::strtoull(item.c_str(), nullptr, 10));
    }
  }
  const bool have_jq = std::system("command -v jq >/dev/null 2>&1") == 0;
  const fs::path dir = fs::temp_directory_path() / ("bench-config-" + std::to_string(::getpid()));
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::printf("median of %d runs, each a whole process; peak RSS the largest of them\n", runs);
  std::printf("%-8s %-8s %10s %10s %12s\n", "size", "tool", "seconds", "peak MiB", "goal MiB");
  for (std::size_t kib : sizes_kib) {
    const std::size_t size = kib * 1024;
    const double goal = 32.0 + 8.0 * static_cast<double>(size) / 1048576.0;
    std::map<std::string, Run> results;
    for (const std::string tool : {"claude", "codex"}) {
      const fs::path case_dir = dir / (tool + "-" + std::to_string(kib));
      fs::create_directories(case_dir);
      write(case_dir / "fixture", is_codex(rz::catalog::AppId(tool)) ? config_toml(size) : settings_json(size));
      Run r = measure({self, "--configure", tool, case_dir.string()}, runs);
      results[tool] = r;
      if (!r.ok) {
        std::printf("%-8s %-8s failed\n", (std::to_string(kib) + "K").c_str(), tool.c_str());
        continue;
      }
      std::printf("%-8s %-8s %10.3f %10.1f %12.1f\n", (std::to_string(kib) + "K").c_str(), tool.c_str(), r.seconds,
                  r.rss_mib, goal);
    }
    if (have_jq) {
      const fs::path json = dir / ("floor-" + std::to_string(kib) + ".json");
      write(json, settings_json(size, true));
      const std::string copy = (dir / "floor.json").string();
      const std::string script = "cp '" + json.string() + "' '" + copy +
                                 "' && jq '.env = {\"ANTHROPIC_BASE_URL\": \"x\"}' '" + copy + "' > '" + copy + ".out'";
      Run floor = measure({"sh", "-c", script}, runs);
      if (floor.ok) {
        std::printf("%-8s %-8s %10.3f %10.1f\n", (std::to_string(kib) + "K").c_str(), "cp+jq", floor.seconds,
                    floor.rss_mib);
      }
    } else {
      std::printf("cp+jq    skipped: jq is not installed (Debian package: jq)\n");
    }
    if (results["claude"].ok && results["codex"].ok)
      std::printf("%-8s codex / claude %.2fx (goal at 3 MiB: at most 1.5x)\n", (std::to_string(kib) + "K").c_str(),
                  results["codex"].seconds / results["claude"].seconds);
  }
  fs::remove_all(dir);
  return 0;
}
