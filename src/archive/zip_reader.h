// One named file out of a ZIP archive (the container of MSIX packages): the central directory
// is read (ZIP64 included), the entry is found by its exact name, and its bytes come back
// stored or inflated, checked against the sizes and CRC-32 the directory gives.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace rz::archive {

enum class ZipErrorKind {
  Missing,   // no entry has that name
  Corrupt,   // not a well-formed archive, or the entry does not match its directory record
  TooLarge,  // the entry is larger than the caller allows
  Io,        // the archive cannot be read
};

struct ZipError {
  ZipErrorKind kind;
  std::string detail;  // for the log
};

// The content of the entry named exactly `name`. An archive naming it twice is corrupt; an entry
// whose uncompressed size exceeds `cap` bytes is refused before it is inflated.
std::expected<std::string, ZipError> read_zip_entry(const std::filesystem::path& archive, std::string_view name,
                                                    std::uint64_t cap);

}  // namespace rz::archive
