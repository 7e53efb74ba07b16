#include "desktop/locate.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "core/text.h"
#include "desktop/lifecycle.h"
#include "desktop/verify.h"
#include "platform/path_text.h"
#include "platform/windows_path.h"

namespace rz::desktop {
namespace {

enum class InstallState { Found, Missing, Undetermined };

constexpr std::uint32_t ERROR_SUCCESS_CODE = 0;
constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER_CODE = 122;

std::string join_windows(std::string_view base, std::string_view name) {
  std::string out(base);
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
  out += name;
  return out;
}

InstallState codex_install_state(platform::AppQueries& queries) {
  for (auto family : CODEX_FAMILIES) {
    platform::FamilyCount answer = queries.count_family_packages(family);
    if (answer.status == ERROR_INSUFFICIENT_BUFFER_CODE && answer.count >= 1) return InstallState::Found;
    if (answer.status == ERROR_SUCCESS_CODE && answer.count == 0) continue;
    return InstallState::Undetermined;
  }
  return InstallState::Missing;
}

InstallState workbuddy_install_state(const platform::DesktopPorts& ports) {
  auto local = ports.env.get("LOCALAPPDATA");
  auto program_files = ports.env.get("ProgramFiles");
  auto program_files_x86 = ports.env.get("ProgramFiles(x86)");
  if (!local || !program_files || !program_files_x86) return InstallState::Undetermined;
  const std::array<std::string, 4> roots = {join_windows(*local, "Programs"), *local, *program_files,
                                            *program_files_x86};
  for (const auto& root : roots) {
    if (!platform::windows_path_is_absolute(root)) return InstallState::Undetermined;
    for (const char* name : {"WorkBuddy.exe", "WorkBuddy-app.exe"}) {
      switch (ports.queries.test_file(platform::path_from_utf8(join_windows(join_windows(root, "WorkBuddy"), name)))) {
        case platform::FileTest::Missing: continue;
        case platform::FileTest::RegularFile: return InstallState::Found;
        case platform::FileTest::OtherKind:
        case platform::FileTest::Failed: return InstallState::Undetermined;
      }
    }
  }
  for (int index = 0; index < 3; ++index) {
    platform::UninstallKey key = ports.queries.uninstall_key(index);
    if (key.state == platform::UninstallKey::State::NotFound) continue;
    if (key.state == platform::UninstallKey::State::Failed) return InstallState::Undetermined;
    for (const auto& entry : key.entries) {
      if (entry.state == platform::DisplayName::State::Missing) continue;
      if (entry.state == platform::DisplayName::State::Failed) return InstallState::Undetermined;
      // Registered, but not at any of the places searched above.
      if (is_workbuddy_display_name(entry.text)) return InstallState::Undetermined;
    }
    if (key.enumeration_failed) return InstallState::Undetermined;
  }
  return InstallState::Missing;
}

}  // namespace

bool is_workbuddy_display_name(std::string_view name) {
  std::size_t cut = name.find(" (");
  std::string_view head = trim_unicode_white_space(name.substr(0, cut));
  return equal_ignoring_ascii_case(head, "WorkBuddy");
}

AppPresence probe_desktop_app(const platform::DesktopPorts& ports, const catalog::AppId& id) {
  std::array<std::string_view, 2> images;
  InstallState state;
  if (id.is(catalog::Builtin::CodexApp)) {
    state = codex_install_state(ports.queries);
    images = {"ChatGPT.exe", "Codex.exe"};
  } else if (id.is(catalog::Builtin::WorkBuddy)) {
    state = workbuddy_install_state(ports);
    images = {"WorkBuddy.exe", "WorkBuddy-app.exe"};
  } else {
    return AppPresence::Unknown;
  }
  if (state == InstallState::Found) return AppPresence::Present;

  auto session = ports.queries.current_session();
  if (!session) return AppPresence::Unknown;
  platform::ProcessList list = ports.queries.processes();
  for (const auto& entry : list.entries) {
    if (!entry.image_name) return AppPresence::Unknown;
    bool named = equal_ignoring_ascii_case(*entry.image_name, images[0]) ||
                 equal_ignoring_ascii_case(*entry.image_name, images[1]);
    if (!named) continue;
    auto their_session = ports.queries.session_of(entry.pid);
    if (!their_session) return AppPresence::Unknown;
    if (*their_session == *session) return AppPresence::Present;
  }
  if (!list.complete) return AppPresence::Unknown;
  return state == InstallState::Missing ? AppPresence::Absent : AppPresence::Unknown;
}

bool was_absent_before_install(const platform::DesktopPorts& ports, const catalog::AppId& id) {
  switch (probe_desktop_app(ports, id)) {
    case AppPresence::Present: return false;
    case AppPresence::Absent: return true;
    case AppPresence::Unknown: break;
  }
  auto found = run_desktop_script(ports, id, DesktopAction::Detect);
  if (!found || *found) return false;
  auto running = desktop_running_state(ports, id);
  return running && !*running;
}

}  // namespace rz::desktop
