#include "support/tar_xz.h"

#include <lzma.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace rz::test {

namespace {

void put_octal(char* field, std::size_t length, std::uint64_t value) {
  // length - 1 octal digits, then the NUL the field ends with.
  for (std::size_t i = length - 1; i-- > 0; value >>= 3) field[i] = static_cast<char>('0' + (value & 7));
  field[length - 1] = '\0';
}

std::string header(const std::string& name, const std::string& link, char type, std::uint32_t mode,
                   std::uint64_t size) {
  std::string b(512, '\0');
  std::memcpy(b.data(), name.data(), std::min<std::size_t>(name.size(), 100));
  put_octal(b.data() + 100, 8, mode);
  put_octal(b.data() + 108, 8, 0);
  put_octal(b.data() + 116, 8, 0);
  put_octal(b.data() + 124, 12, size);
  put_octal(b.data() + 136, 12, 0);
  b[156] = type;
  std::memcpy(b.data() + 157, link.data(), std::min<std::size_t>(link.size(), 100));
  std::memcpy(b.data() + 257,
              "ustar\0"
              "00",
              8);
  return b;
}

// Writes the header's checksum, once every other field is final.
std::string sealed(std::string b) {
  std::memset(b.data() + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : b) sum += c;
  put_octal(b.data() + 148, 7, sum);
  return b;
}

std::string pad(std::string bytes) {
  bytes.resize((bytes.size() + 511) / 512 * 512, '\0');
  return bytes;
}

std::string pax_record(const std::string& key, const std::string& value) {
  std::string body = " " + key + "=" + value + "\n";
  std::size_t len = body.size() + 1;
  while (std::to_string(len).size() + body.size() != len) ++len;
  return std::to_string(len) + body;
}

}  // namespace

std::string tar_bytes(const std::vector<TarItem>& items) {
  std::string out;
  for (const auto& item : items) {
    char type = '0';
    std::string link, content;
    switch (item.kind) {
      case TarItem::File: content = item.content; break;
      case TarItem::Dir: type = '5'; break;
      case TarItem::Symlink:
        type = '2';
        link = item.content;
        break;
      case TarItem::Hardlink:
        type = '1';
        link = item.content;
        break;
      case TarItem::Fifo: type = '6'; break;
    }
    std::string name = item.name;
    if (item.pax_name) {
      std::string records = pax_record("path", item.name);
      if (!link.empty()) records += pax_record("linkpath", link);
      out += sealed(header("PaxHeaders/x", "", 'x', 0644, records.size())) + pad(records);
      name = "pax-placeholder";
      if (!link.empty()) link = "pax-placeholder";
    } else if (item.gnu_long_name) {
      std::string text = item.name + std::string(1, '\0');
      std::string h = header("././@LongLink", "", 'L', 0644, text.size());
      std::memcpy(h.data() + 257, "ustar  \0", 8);
      out += sealed(h) + pad(text);
      name = item.name.substr(0, 100);
    }
    out += sealed(header(name, link, type, item.mode, content.size())) + pad(content);
  }
  out += std::string(1024, '\0');
  return out;
}

std::string xz_compress(const std::string& bytes) {
  std::string out(lzma_stream_buffer_bound(bytes.size()), '\0');
  std::size_t pos = 0;
  if (lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              bytes.size(), reinterpret_cast<std::uint8_t*>(out.data()), &pos, out.size()) != LZMA_OK) {
    throw std::runtime_error("xz compression failed");
  }
  out.resize(pos);
  return out;
}

void write_tar_xz(const std::filesystem::path& path, const std::vector<TarItem>& items) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << xz_compress(tar_bytes(items));
}

}  // namespace rz::test
