#include "platform/owner_file.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/crypto.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/path_text.h"

namespace rz::platform {
namespace {

namespace fs = std::filesystem;

// The header npm's staging folders have carried since they first recorded an owner.
constexpr std::string_view OWNER_HEADER = "razozuz staging owner";
constexpr std::uintmax_t OWNER_MAX_SIZE = 1024;
constexpr std::size_t RANDOM_CHARACTERS = 6;

std::optional<ProcessIdentity> read_owner_file(const fs::path& dir) {
  fs::path file = dir / OWNER_FILE;
  std::error_code ec;
  auto status = fs::symlink_status(file, ec);
  if (ec || status.type() != fs::file_type::regular || is_link(file)) return std::nullopt;
  auto size = fs::file_size(file, ec);
  if (ec || size > OWNER_MAX_SIZE) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return parse_owner_record(text.str());
}

}  // namespace

std::string owner_record(const ProcessIdentity& owner) {
  return std::string(OWNER_HEADER) + "\n" + std::to_string(owner.pid) + "\n" + owner.start + "\n";
}

std::optional<ProcessIdentity> parse_owner_record(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (lines.size() != 3 || lines[0] != OWNER_HEADER || lines[2].empty()) return std::nullopt;
  ProcessIdentity owner;
  auto [end, error] = std::from_chars(lines[1].data(), lines[1].data() + lines[1].size(), owner.pid);
  if (error != std::errc() || end != lines[1].data() + lines[1].size() || owner.pid == 0) return std::nullopt;
  owner.start = std::string(lines[2]);
  return owner;
}

bool write_owner_file(const fs::path& dir) {
  std::ofstream out(dir / OWNER_FILE, std::ios::binary | std::ios::trunc);
  out << owner_record(current_process());
  out.close();
  return static_cast<bool>(out);
}

bool left_by_ended_program(const fs::path& dir, fs::file_time_type now) {
  std::error_code ec;
  auto status = fs::symlink_status(dir, ec);
  if (ec || status.type() != fs::file_type::directory || is_link(dir)) return false;
  if (auto owner = read_owner_file(dir)) return process_liveness(*owner) == Liveness::Gone;
  auto changed = fs::last_write_time(dir, ec);
  return !ec && now - changed >= UNOWNED_FOLDER_AGE;
}

bool is_owned_folder_name(std::string_view name, std::string_view prefix) {
  return name.starts_with(prefix) && is_ascii_alphanumeric(name.substr(prefix.size()), RANDOM_CHARACTERS);
}

std::optional<fs::path> make_owned_folder(const fs::path& parent, std::string_view prefix) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    fs::path dir;
    try {
      dir = parent / path_from_utf8(std::string(prefix) + random_alphanumeric(RANDOM_CHARACTERS));
    } catch (const std::exception&) {
      return std::nullopt;  // no random source
    }
    auto made = make_directory(dir);
    if (made == MakeDir::Exists) continue;
    if (made == MakeDir::Failed) return std::nullopt;
    if (write_owner_file(dir)) return dir;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return std::nullopt;
  }
  return std::nullopt;
}

void remove_left_over_folders(const fs::path& parent, std::string_view prefix, fs::file_time_type now,
                              const std::function<bool(const fs::path&)>& may_go) {
  std::error_code ec;
  std::vector<fs::path> left_over;
  for (fs::directory_iterator it(parent, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path& entry = it->path();
    if (is_owned_folder_name(utf8_from_path(entry.filename()), prefix) && left_by_ended_program(entry, now) &&
        (!may_go || may_go(entry)))
      left_over.push_back(entry);
  }
  for (const auto& dir : left_over) fs::remove_all(dir, ec);
}

}  // namespace rz::platform
