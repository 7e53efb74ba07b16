// The entries of a tar archive (ustar, GNU long names, pax extended headers), read in order.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "archive/xz_reader.h"

namespace rz::archive {

enum class TarType { Regular, Directory, Symlink, Hardlink, Other };

struct TarEntry {
  std::string name;  // as the archive gives it, after long-name and pax records are applied
  std::string link;  // the target of a link
  TarType type = TarType::Other;
  char type_flag = 0;
  std::uint32_t mode = 0;
  std::uint64_t size = 0;  // bytes of content that follow (regular files only)
};

class TarReader {
 public:
  explicit TarReader(XzReader& in) : in_(in) {}

  // The next entry, or nothing at the end of the archive. After an entry of type Regular the
  // caller reads its content with `read_content` before asking for the next one.
  std::expected<std::optional<TarEntry>, std::string> next();
  // Hands the current entry's content to `sink` in pieces, then skips its padding.
  std::expected<void, std::string> read_content(
      const std::function<std::expected<void, std::string>(const char*, std::size_t)>& sink);

 private:
  std::expected<std::string, std::string> read_record_text(std::uint64_t size);
  std::expected<void, std::string> skip(std::uint64_t size);

  XzReader& in_;
  std::uint64_t pending_ = 0;  // content bytes of the current entry not yet read
};

}  // namespace rz::archive
