#include "config/storage/files.h"

#include "core/crypto.h"
#include "core/text.h"

namespace rz::config {

Result<std::optional<std::string>> read_config_file(platform::SecureFs& fs, const std::filesystem::path& path) {
  auto content = fs.read_file(path);
  if (!content) {
    // A FIFO, socket or device is refused like a link: opening it could block or read
    // something that is not a file at all.
    if (content.error().kind == platform::FsErrorKind::NotRegular) return fail(std::string(kNotRegularMessage));
    return fail(std::string(kReadMessage));
  }
  if (*content && !is_valid_utf8(**content)) return fail(std::string(kReadMessage));
  return std::move(*content);
}

Result<Contents> read_tool_files(platform::SecureFs& fs, const std::vector<std::filesystem::path>& files) {
  Contents contents;
  contents.reserve(files.size());
  for (const auto& file : files) contents.push_back(RZ_TRY(read_config_file(fs, file)));
  return contents;
}

Status replace_file_checked(platform::SecureFs& fs, const std::filesystem::path& path,
                            const std::optional<std::string>& expected,
                            const std::optional<std::string>& new_content) {
  auto current = RZ_TRY(read_config_file(fs, path));
  if (current != expected) return fail(std::string(kChangedMessage));
  if (new_content == current) return ok();
  if (!new_content) {
    if (!fs.remove_file(path)) return fail(std::string(kWriteMessage));
    return ok();
  }
  if (!path.has_parent_path() || !path.has_filename()) return fail(std::string(kWriteMessage));
  if (!fs.replace_file(path, *new_content, platform::FileMode::OwnerOnly)) return fail(std::string(kWriteMessage));
  return ok();
}

Status apply_write_plan(platform::SecureFs& fs, const std::vector<WritePlanEntry>& entries) {
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const auto& entry = entries[k];
    auto done = replace_file_checked(fs, entry.path, entry.expected, entry.new_content);
    if (done) continue;
    for (std::size_t i = k; i-- > 0;) {
      const auto& undo = entries[i];
      if (!replace_file_checked(fs, undo.path, undo.new_content, undo.expected))
        return fail(std::string(kRollbackMessage));
    }
    return done;
  }
  return ok();
}

std::optional<std::string> sha256_hex(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  return rz::sha256_hex(*bytes);
}

}  // namespace rz::config
