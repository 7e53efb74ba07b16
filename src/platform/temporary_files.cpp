#include "platform/temporary_files.h"

#include <charconv>
#include <exception>
#include <system_error>
#include <vector>

#include "core/crypto.h"
#include "core/text.h"
#include "platform/path_text.h"

namespace rz::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view TEMPORARY_PREFIX = ".tmp";
constexpr std::size_t RANDOM_CHARACTERS = 6;
constexpr std::string_view OWNER_MARK = ".razozuz-";
// A process's start as a part of a file name: the systems' forms hold letters, digits, "-" and
// (Linux, between the boot and the time) "/", which becomes "_". Empty for any other form: such
// a file is never taken for one whose process has ended.
std::string start_in_name(std::string_view start) {
  std::string out;
  for (char c : start) {
    if (c == '/') out += '_';
    else if (is_ascii_alphanumeric(c) || c == '-') out += c;
    else return "";
  }
  return out;
}

std::optional<std::string> start_from_name(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '_') out += '/';
    else if (is_ascii_alphanumeric(c) || c == '-') out += c;
    else return std::nullopt;
  }
  return out;
}

FsResult<void> write_one(SecureFs& fs, const fs::path& path, std::string_view bytes, FileMode mode,
                         const std::optional<fs::path>& like) {
  return like ? fs.write_new_file_like(path, bytes, *like) : fs.write_new_file(path, bytes, mode);
}

}  // namespace

std::optional<std::string> owned_temporary_name(const ProcessIdentity& owner) {
  std::string random;
  try {
    random = random_alphanumeric(RANDOM_CHARACTERS);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return std::string(TEMPORARY_PREFIX) + random + std::string(OWNER_MARK) + std::to_string(owner.pid) + "-" +
         start_in_name(owner.start);
}

std::optional<ProcessIdentity> temporary_file_owner(std::string_view name) {
  if (!name.starts_with(TEMPORARY_PREFIX)) return std::nullopt;
  name.remove_prefix(TEMPORARY_PREFIX.size());
  if (name.size() < RANDOM_CHARACTERS) return std::nullopt;
  if (!is_ascii_alphanumeric(name.substr(0, RANDOM_CHARACTERS), RANDOM_CHARACTERS)) return std::nullopt;
  name.remove_prefix(RANDOM_CHARACTERS);
  if (!name.starts_with(OWNER_MARK)) return std::nullopt;
  name.remove_prefix(OWNER_MARK.size());
  ProcessIdentity owner;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), owner.pid);
  if (error != std::errc() || end == name.data() || end == name.data() + name.size() || *end != '-') {
    return std::nullopt;
  }
  auto start = start_from_name(name.substr(static_cast<std::size_t>(end - name.data()) + 1));
  if (!start) return std::nullopt;
  owner.start = std::move(*start);
  return owner;
}

FsResult<fs::path> write_owned_temporary(SecureFs& fs, const fs::path& folder, std::string_view bytes, FileMode mode,
                                         const std::optional<fs::path>& like) {
  remove_stale_temporaries(fs, folder);
  // Asked on every write, not kept: a process made by fork has an identity of its own.
  const ProcessIdentity self = current_process();
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto name = owned_temporary_name(self);
    if (!name) return std::unexpected(FsError{FsErrorKind::Io, "no random bytes for a temporary name"});
    fs::path candidate = folder / *name;
    auto written = write_one(fs, candidate, bytes, mode, like);
    if (written) return candidate;
    if (written.error().kind != FsErrorKind::Exists) return std::unexpected(std::move(written).error());
  }
  return std::unexpected(FsError{FsErrorKind::Io, "no free temporary name in " + utf8_from_path(folder)});
}

std::size_t remove_stale_temporaries(SecureFs& fs, const fs::path& folder) {
  std::vector<fs::path> stale;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // As the program's text, which every name has (a foreign file's name need not be valid
    // Unicode; the library's own conversion would throw on it).
    auto owner = temporary_file_owner(utf8_from_path(it->path().filename()));
    if (owner && process_liveness(*owner) == Liveness::Gone) stale.push_back(it->path());
  }
  std::size_t removed = 0;
  for (const auto& path : stale) {
    auto info = fs.stat(path);
    if (!info || !*info || (**info).kind != EntryKind::Regular) continue;
    if (fs.remove_file(path)) ++removed;
  }
  return removed;
}

FsResult<void> replace_through_temporary(SecureFs& fs, const fs::path& path, std::string_view bytes, FileMode mode,
                                         const std::optional<fs::path>& like) {
  if (!path.has_filename()) return std::unexpected(FsError{FsErrorKind::Io, "no file name in " + utf8_from_path(path)});
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (auto made = fs.create_directories(folder, mode); !made) return made;
  auto temporary = write_owned_temporary(fs, folder, bytes, mode, like);
  if (!temporary) return std::unexpected(std::move(temporary).error());
  auto moved = fs.move_replace(*temporary, path);
  if (!moved) (void)fs.remove_file(*temporary);
  return moved;
}

FsResult<void> replace_keeping_access(SecureFs& fs, const fs::path& path, std::string_view bytes) {
  return replace_through_temporary(fs, path, bytes, FileMode::Default, path);
}

}  // namespace rz::platform
