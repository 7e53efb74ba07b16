#include "platform/owner_file.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/file_ops.h"

namespace rz::platform {
namespace {

namespace fs = std::filesystem;

// The header npm's staging folders have carried since they first recorded an owner.
constexpr std::string_view OWNER_HEADER = "razozuz staging owner";
constexpr std::uintmax_t OWNER_MAX_SIZE = 1024;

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

}  // namespace rz::platform
