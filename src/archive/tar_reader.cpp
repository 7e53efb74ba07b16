#include "archive/tar_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace rz::archive {

namespace {

constexpr std::size_t TAR_BLOCK_BYTES = 512;
// Long names and pax records larger than this are not names of any archive we unpack.
constexpr std::uint64_t MAX_RECORD_BYTES = 1024 * 1024;

using Block = std::array<char, TAR_BLOCK_BYTES>;

std::string field(const Block& b, std::size_t offset, std::size_t length) {
  const char* start = b.data() + offset;
  const char* end = static_cast<const char*>(std::memchr(start, 0, length));
  return std::string(start, end ? end : start + length);
}

// An octal number padded with spaces or NULs, or a base-256 number (first byte 0x80).
std::optional<std::uint64_t> number(const Block& b, std::size_t offset, std::size_t length) {
  auto bytes = reinterpret_cast<const unsigned char*>(b.data() + offset);
  if (bytes[0] == 0x80) {
    std::uint64_t v = 0;
    for (std::size_t i = 1; i < length; ++i) {
      if (v >> 56) return std::nullopt;
      v = (v << 8) | bytes[i];
    }
    return v;
  }
  std::size_t i = 0;
  while (i < length && bytes[i] == ' ') ++i;
  std::uint64_t v = 0;
  bool any = false;
  for (; i < length && bytes[i] >= '0' && bytes[i] <= '7'; ++i) {
    if (v >> 60) return std::nullopt;
    v = v * 8 + (bytes[i] - '0');
    any = true;
  }
  for (; i < length; ++i) {
    if (bytes[i] != ' ' && bytes[i] != 0) return std::nullopt;
  }
  if (!any) return std::nullopt;
  return v;
}

bool checksum_ok(const Block& b) {
  auto stored = number(b, 148, 8);
  if (!stored) return false;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < TAR_BLOCK_BYTES; ++i) {
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(b[i]);
  }
  return sum == *stored;
}

bool all_zero(const Block& b) {
  return std::all_of(b.begin(), b.end(), [](char c) { return c == 0; });
}

std::uint64_t padded(std::uint64_t size) { return (size + TAR_BLOCK_BYTES - 1) / TAR_BLOCK_BYTES * TAR_BLOCK_BYTES; }

struct PaxValues {
  std::optional<std::string> path, linkpath;
  std::optional<std::uint64_t> size;
};

// Records of the form "<length> <key>=<value>\n".
std::expected<PaxValues, std::string> parse_pax(const std::string& text) {
  PaxValues out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t space = text.find(' ', pos);
    if (space == std::string::npos) return std::unexpected(std::string("bad pax record"));
    std::uint64_t len = 0;
    for (std::size_t i = pos; i < space; ++i) {
      if (text[i] < '0' || text[i] > '9' || len > MAX_RECORD_BYTES) {
        return std::unexpected(std::string("bad pax record length"));
      }
      len = len * 10 + (text[i] - '0');
    }
    if (len <= space - pos + 1 || pos + len > text.size() || text[pos + len - 1] != '\n') {
      return std::unexpected(std::string("bad pax record length"));
    }
    std::string record = text.substr(space + 1, pos + len - space - 2);
    pos += len;
    std::size_t eq = record.find('=');
    if (eq == std::string::npos) return std::unexpected(std::string("bad pax record"));
    std::string key = record.substr(0, eq), value = record.substr(eq + 1);
    if (key == "path") {
      out.path = value;
    } else if (key == "linkpath") {
      out.linkpath = value;
    } else if (key == "size") {
      std::uint64_t v = 0;
      if (value.empty() || value.size() > 19) return std::unexpected(std::string("bad pax size"));
      for (char c : value) {
        if (c < '0' || c > '9') return std::unexpected(std::string("bad pax size"));
        v = v * 10 + (c - '0');
      }
      out.size = v;
    }
  }
  return out;
}

}  // namespace

std::expected<std::string, std::string> TarReader::read_record_text(std::uint64_t size) {
  if (size > MAX_RECORD_BYTES) return std::unexpected(std::string("an extended header is too large"));
  std::string text(padded(size), '\0');
  if (auto r = in_.read(text.data(), text.size()); !r) return std::unexpected(r.error());
  text.resize(size);
  return text;
}

std::expected<void, std::string> TarReader::skip(std::uint64_t size) {
  std::vector<char> buf(64 * 1024);
  while (size > 0) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, buf.size()));
    if (auto r = in_.read(buf.data(), n); !r) return r;
    size -= n;
  }
  return {};
}

std::expected<std::optional<TarEntry>, std::string> TarReader::next() {
  if (pending_ > 0) {
    if (auto r = skip(padded(pending_)); !r) return std::unexpected(r.error());
    pending_ = 0;
  }
  std::optional<std::string> long_name, long_link;
  PaxValues pax;
  for (;;) {
    Block b;
    auto end = in_.at_end();
    if (!end) return std::unexpected(end.error());
    if (*end) {
      if (long_name || long_link || pax.path || pax.linkpath || pax.size) {
        return std::unexpected(std::string("the archive ends after an extended header"));
      }
      return std::nullopt;  // no end-of-archive blocks: some writers leave them out
    }
    if (auto r = in_.read(b.data(), b.size()); !r) return std::unexpected(r.error());
    if (all_zero(b)) return std::nullopt;
    if (!checksum_ok(b)) return std::unexpected(std::string("a tar header checksum is wrong"));
    auto size = number(b, 124, 12);
    auto mode = number(b, 100, 8);
    if (!size || !mode) return std::unexpected(std::string("a tar header number is malformed"));
    char flag = b[156];
    if (flag == 'L' || flag == 'K') {
      auto text = read_record_text(*size);
      if (!text) return std::unexpected(text.error());
      std::string value = text->substr(0, text->find('\0'));
      (flag == 'L' ? long_name : long_link) = value;
      continue;
    }
    if (flag == 'x' || flag == 'g') {
      auto text = read_record_text(*size);
      if (!text) return std::unexpected(text.error());
      auto values = parse_pax(*text);
      if (!values) return std::unexpected(values.error());
      if (flag == 'x') {
        if (values->path) pax.path = values->path;
        if (values->linkpath) pax.linkpath = values->linkpath;
        if (values->size) pax.size = values->size;
      }
      continue;
    }

    TarEntry e;
    e.type_flag = flag;
    e.mode = static_cast<std::uint32_t>(*mode & 07777);
    std::string name = field(b, 0, 100);
    if (std::memcmp(b.data() + 257, "ustar", 5) == 0) {
      std::string prefix = field(b, 345, 155);
      if (!prefix.empty() && std::memcmp(b.data() + 257, "ustar\0", 6) == 0) name = prefix + "/" + name;
    }
    e.name = pax.path ? *pax.path : long_name ? *long_name : name;
    e.link = pax.linkpath ? *pax.linkpath : long_link ? *long_link : field(b, 157, 100);
    std::uint64_t content = pax.size ? *pax.size : *size;
    switch (flag) {
      case '0':
      case '\0':
      case '7': e.type = TarType::Regular; break;
      case '5': e.type = TarType::Directory; break;
      case '2': e.type = TarType::Symlink; break;
      case '1': e.type = TarType::Hardlink; break;
      default: e.type = TarType::Other; break;
    }
    if (e.type == TarType::Regular) {
      e.size = content;
      pending_ = content;
    } else if (content > 0) {
      if (auto r = skip(padded(content)); !r) return std::unexpected(r.error());
    }
    return e;
  }
}

std::expected<void, std::string> TarReader::read_content(
    const std::function<std::expected<void, std::string>(const char*, std::size_t)>& sink) {
  std::vector<char> buf(64 * 1024);
  std::uint64_t left = pending_;
  while (left > 0) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buf.size()));
    if (auto r = in_.read(buf.data(), n); !r) return r;
    if (auto r = sink(buf.data(), n); !r) return r;
    left -= n;
  }
  std::uint64_t pad = padded(pending_) - pending_;
  pending_ = 0;
  return skip(pad);
}

}  // namespace rz::archive
