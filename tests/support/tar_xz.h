// Writes small .tar.xz archives for tests, including ones no honest tool would make (names
// with "..", links out of the tree).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rz::test {

struct TarItem {
  enum Kind { File, Dir, Symlink, Hardlink, Fifo };
  Kind kind = File;
  std::string name;
  std::string content;  // File: the bytes; Symlink / Hardlink: the target
  std::uint32_t mode = 0644;
  bool pax_name = false;       // give the name (and link target) in a pax extended header
  bool gnu_long_name = false;  // give the name in a GNU 'L' record
};

// The tar bytes (ustar headers, two zero blocks at the end).
std::string tar_bytes(const std::vector<TarItem>& items);
// xz-compressed bytes.
std::string xz_compress(const std::string& bytes);
// Writes tar_bytes(items), xz-compressed, to `path`.
void write_tar_xz(const std::filesystem::path& path, const std::vector<TarItem>& items);

}  // namespace rz::test
