#include "support/file_state.h"

namespace rz::test {

void undo_wine_read_only(const std::filesystem::path& file) {
  if (!under_wine()) return;
  std::error_code ignored;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ignored)))
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                 ignored);
}

void undo_wine_read_only_in(const std::filesystem::path& folder) {
  if (!under_wine()) return;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    undo_wine_read_only(it->path());
}

}  // namespace rz::test
