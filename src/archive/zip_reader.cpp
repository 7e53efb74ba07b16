#include "archive/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>
#include "platform/path_text.h"

namespace rz::archive {
namespace {

constexpr std::uint32_t END_SIGNATURE = 0x06054b50;
constexpr std::uint32_t END64_LOCATOR_SIGNATURE = 0x07064b50;
constexpr std::uint32_t END64_SIGNATURE = 0x06064b50;
constexpr std::uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr std::uint32_t LOCAL_SIGNATURE = 0x04034b50;
constexpr std::size_t END_SIZE = 22;
constexpr std::size_t END64_LOCATOR_SIZE = 20;
constexpr std::size_t END64_SIZE = 56;
constexpr std::size_t CENTRAL_SIZE = 46;
constexpr std::size_t LOCAL_SIZE = 30;
constexpr std::size_t MAX_COMMENT = 0xffff;
// A central directory larger than this is not one of a package we read.
constexpr std::uint64_t DIRECTORY_CAP = 64ull << 20;

std::unexpected<ZipError> zip_failure(ZipErrorKind kind, std::string detail) {
  return std::unexpected(ZipError{kind, std::move(detail)});
}

// Little-endian fields of a byte buffer, bounds-checked by the callers.
std::uint64_t le(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

class ArchiveFile {
 public:
  explicit ArchiveFile(const std::filesystem::path& path) : in_(path, std::ios::binary) {
    if (in_) {
      in_.seekg(0, std::ios::end);
      size_ = static_cast<std::uint64_t>(in_.tellg());
    }
  }
  bool open() const { return static_cast<bool>(in_); }
  std::uint64_t size() const { return size_; }
  std::expected<std::string, ZipError> read(std::uint64_t offset, std::uint64_t length) {
    if (offset > size_ || length > size_ - offset) return zip_failure(ZipErrorKind::Corrupt, "read past the end");
    std::string bytes(length, '\0');
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(bytes.data(), static_cast<std::streamsize>(length));
    if (static_cast<std::uint64_t>(in_.gcount()) != length) return zip_failure(ZipErrorKind::Io, "short read");
    return bytes;
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

struct Directory {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entries = 0;
};

// The ZIP64 end record, when the locator stands right before the end record at `end_at`.
std::expected<std::optional<Directory>, ZipError> find_directory64(ArchiveFile& file, std::uint64_t end_at) {
  if (end_at < END64_LOCATOR_SIZE) return std::nullopt;
  auto locator = file.read(end_at - END64_LOCATOR_SIZE, END64_LOCATOR_SIZE);
  if (!locator) return std::unexpected(locator.error());
  if (le(*locator, 0, 4) != END64_LOCATOR_SIGNATURE) return std::nullopt;
  auto record = file.read(le(*locator, 8, 8), END64_SIZE);
  if (!record) return std::unexpected(record.error());
  if (le(*record, 0, 4) != END64_SIGNATURE) return zip_failure(ZipErrorKind::Corrupt, "bad ZIP64 end record");
  return Directory{le(*record, 48, 8), le(*record, 40, 8), le(*record, 32, 8)};
}

std::expected<Directory, ZipError> find_directory(ArchiveFile& file) {
  if (file.size() < END_SIZE) return zip_failure(ZipErrorKind::Corrupt, "too short for an archive");
  std::uint64_t tail_size = std::min<std::uint64_t>(file.size(), END_SIZE + MAX_COMMENT);
  std::uint64_t tail_at = file.size() - tail_size;
  auto tail = file.read(tail_at, tail_size);
  if (!tail) return std::unexpected(tail.error());
  // The last end record whose comment reaches exactly to the end of the file.
  for (std::size_t at = tail->size() - END_SIZE + 1; at-- > 0;) {
    if (le(*tail, at, 4) != END_SIGNATURE || at + END_SIZE + le(*tail, at + 20, 2) != tail->size()) continue;
    auto zip64 = find_directory64(file, tail_at + at);
    if (!zip64) return std::unexpected(zip64.error());
    if (*zip64) return **zip64;
    return Directory{le(*tail, at + 16, 4), le(*tail, at + 12, 4), le(*tail, at + 10, 2)};
  }
  return zip_failure(ZipErrorKind::Corrupt, "no end of central directory");
}

struct Entry {
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
  std::uint64_t size = 0;
  std::uint64_t local_offset = 0;
};

// The sizes and offset a ZIP64 extra field gives in place of the fields that are all ones.
bool apply_zip64_extra(std::string_view extra, Entry& entry, bool size64, bool compressed64, bool offset64) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    std::size_t id = le(extra, at, 2), length = le(extra, at + 2, 2);
    if (at + 4 + length > extra.size()) return false;
    if (id == 0x0001) {
      std::size_t field = at + 4, end = at + 4 + length;
      for (auto [wanted, target] :
           {std::pair{size64, &entry.size}, {compressed64, &entry.compressed}, {offset64, &entry.local_offset}}) {
        if (!wanted) continue;
        if (field + 8 > end) return false;
        *target = le(extra, field, 8);
        field += 8;
      }
      return true;
    }
    at += 4 + length;
  }
  return !(size64 || compressed64 || offset64);
}

// The one directory record named `name`.
std::expected<Entry, ZipError> find_entry(std::string_view directory, std::uint64_t entries, std::string_view name) {
  std::optional<Entry> found;
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (at + CENTRAL_SIZE > directory.size() || le(directory, at, 4) != CENTRAL_SIGNATURE)
      return zip_failure(ZipErrorKind::Corrupt, "bad central directory record");
    std::size_t name_length = le(directory, at + 28, 2), extra_length = le(directory, at + 30, 2),
                comment_length = le(directory, at + 32, 2);
    std::size_t next = at + CENTRAL_SIZE + name_length + extra_length + comment_length;
    if (next > directory.size()) return zip_failure(ZipErrorKind::Corrupt, "record past the directory");
    if (directory.substr(at + CENTRAL_SIZE, name_length) == name) {
      if (found) return zip_failure(ZipErrorKind::Corrupt, "entry named twice");
      Entry entry{static_cast<std::uint16_t>(le(directory, at + 8, 2)),
                  static_cast<std::uint16_t>(le(directory, at + 10, 2)),
                  static_cast<std::uint32_t>(le(directory, at + 16, 4)),
                  le(directory, at + 20, 4),
                  le(directory, at + 24, 4),
                  le(directory, at + 42, 4)};
      constexpr std::uint64_t ALL_ONES = 0xffffffff;
      bool size64 = entry.size == ALL_ONES, compressed64 = entry.compressed == ALL_ONES,
           offset64 = entry.local_offset == ALL_ONES;
      if (!apply_zip64_extra(directory.substr(at + CENTRAL_SIZE + name_length, extra_length), entry, size64,
                             compressed64, offset64))
        return zip_failure(ZipErrorKind::Corrupt, "bad ZIP64 extra field");
      found = entry;
    }
    at = next;
  }
  if (!found) return zip_failure(ZipErrorKind::Missing, std::string(name) + " not in the archive");
  return *found;
}

std::expected<std::string, ZipError> inflate_raw(std::string_view compressed, std::uint64_t size) {
  std::string out(size, '\0');
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return zip_failure(ZipErrorKind::Io, "inflateInit2 failed");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&stream, Z_FINISH);
  bool complete = rc == Z_STREAM_END && stream.total_out == size;
  inflateEnd(&stream);
  if (!complete) return zip_failure(ZipErrorKind::Corrupt, "deflate data does not give the recorded size");
  return out;
}

// The entry's bytes from its local header on.
std::expected<std::string, ZipError> read_content(ArchiveFile& file, const Entry& entry) {
  auto local = file.read(entry.local_offset, LOCAL_SIZE);
  if (!local) return std::unexpected(local.error());
  if (le(*local, 0, 4) != LOCAL_SIGNATURE) return zip_failure(ZipErrorKind::Corrupt, "bad local header");
  std::uint64_t data_at = entry.local_offset + LOCAL_SIZE + le(*local, 26, 2) + le(*local, 28, 2);
  auto data = file.read(data_at, entry.compressed);
  if (!data) return std::unexpected(data.error());
  std::string content;
  if (entry.method == 0) {
    if (entry.compressed != entry.size) return zip_failure(ZipErrorKind::Corrupt, "stored sizes differ");
    content = std::move(*data);
  } else if (entry.method == Z_DEFLATED) {
    auto inflated = inflate_raw(*data, entry.size);
    if (!inflated) return inflated;
    content = std::move(*inflated);
  } else {
    return zip_failure(ZipErrorKind::Corrupt, "unsupported compression method " + std::to_string(entry.method));
  }
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::size_t at = 0; at < content.size();) {
    uInt piece = static_cast<uInt>(std::min<std::size_t>(content.size() - at, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(content.data() + at), piece);
    at += piece;
  }
  if (crc != entry.crc) return zip_failure(ZipErrorKind::Corrupt, "CRC-32 mismatch");
  return content;
}

}  // namespace

std::expected<std::string, ZipError> read_zip_entry(const std::filesystem::path& archive, std::string_view name,
                                                    std::uint64_t cap) {
  ArchiveFile file(archive);
  if (!file.open()) return zip_failure(ZipErrorKind::Io, "cannot open " + platform::utf8_from_path(archive));
  auto directory = find_directory(file);
  if (!directory) return std::unexpected(directory.error());
  if (directory->size > DIRECTORY_CAP) return zip_failure(ZipErrorKind::TooLarge, "central directory too large");
  auto records = file.read(directory->offset, directory->size);
  if (!records) return std::unexpected(records.error());
  auto entry = find_entry(*records, directory->entries, name);
  if (!entry) return std::unexpected(entry.error());
  if (entry->flags & 0x1) return zip_failure(ZipErrorKind::Corrupt, "encrypted entry");
  // Deflate never needs much more room than the data it holds.
  if (entry->size > cap || entry->compressed > cap + cap / 8 + 1024 || entry->compressed > file.size())
    return zip_failure(ZipErrorKind::TooLarge, std::string(name) + " is too large");
  return read_content(file, *entry);
}

}  // namespace rz::archive
