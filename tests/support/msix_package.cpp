#include "support/msix_package.h"

#include <zlib.h>

#include <fstream>
#include <string_view>

#include "core/base64.h"
#include "core/crypto.h"

namespace rz::test {
namespace {

// The publisher of the Codex App's own packages, as the manifest writes it (quotes escaped).
constexpr std::string_view CODEX_APP_PUBLISHER_ATTRIBUTE =
    "CN=&quot;OpenAI OpCo, LLC&quot;, O=&quot;OpenAI OpCo, LLC&quot;, L=San Francisco, S=California, C=US";

void put(std::string& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

std::string deflate_raw(const std::string& data) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::string make_zip(const std::vector<ZipEntry>& entries, bool zip64) {
  std::string body, directory;
  for (const auto& entry : entries) {
    std::string stored = entry.deflate ? deflate_raw(entry.content) : entry.content;
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size())));
    if (entry.wrong_crc) ++crc;
    const std::uint64_t offset = body.size();
    const int method = entry.deflate ? 8 : 0;
    put(body, 0x04034b50, 4), put(body, 45, 2), put(body, 0, 2), put(body, method, 2), put(body, 0, 4);
    put(body, crc, 4), put(body, stored.size(), 4), put(body, entry.content.size(), 4);
    put(body, entry.name.size(), 2), put(body, 0, 2);
    body += entry.name + stored;

    std::string extra;
    if (zip64)
      put(extra, 0x0001, 2), put(extra, 24, 2), put(extra, entry.content.size(), 8), put(extra, stored.size(), 8),
          put(extra, offset, 8);
    const std::uint64_t ones = 0xffffffff;
    put(directory, 0x02014b50, 4), put(directory, 45, 2), put(directory, 45, 2), put(directory, 0, 2);
    put(directory, method, 2), put(directory, 0, 4), put(directory, crc, 4);
    put(directory, zip64 ? ones : stored.size(), 4), put(directory, zip64 ? ones : entry.content.size(), 4);
    put(directory, entry.name.size(), 2), put(directory, extra.size(), 2), put(directory, 0, 2);
    put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 4), put(directory, zip64 ? ones : offset, 4);
    directory += entry.name + extra;
  }
  std::string out = body + directory;
  if (zip64) {
    const std::uint64_t end64_at = out.size();
    put(out, 0x06064b50, 4), put(out, 44, 8), put(out, 45, 2), put(out, 45, 2), put(out, 0, 4), put(out, 0, 4);
    put(out, entries.size(), 8), put(out, entries.size(), 8), put(out, directory.size(), 8), put(out, body.size(), 8);
    put(out, 0x07064b50, 4), put(out, 0, 4), put(out, end64_at, 8), put(out, 1, 4);
  }
  put(out, 0x06054b50, 4), put(out, 0, 2), put(out, 0, 2);
  put(out, zip64 ? 0xffff : entries.size(), 2), put(out, zip64 ? 0xffff : entries.size(), 2);
  put(out, zip64 ? 0xffffffff : directory.size(), 4), put(out, zip64 ? 0xffffffff : body.size(), 4), put(out, 0, 2);
  return out;
}

std::string block_map_for(const std::string& manifest) {
  std::string blocks;
  for (std::size_t at = 0; at < manifest.size(); at += 65536) {
    Sha256 hash;
    hash.update(std::string_view(manifest).substr(at, 65536));
    auto digest = hash.digest();
    blocks += "<Block Hash=\"" +
              base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) + "\"/>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<BlockMap xmlns=\"http://schemas.microsoft.com/appx/2010/blockmap\" "
         "HashMethod=\"http://www.w3.org/2001/04/xmlenc#sha256\">"
         "<File Name=\"AppxManifest.xml\" Size=\"" +
         std::to_string(manifest.size()) + "\" LfhSize=\"46\">" + blocks + "</File></BlockMap>\n";
}

std::string manifest_with(const std::string& identity_attributes) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<Package xmlns=\"http://schemas.microsoft.com/appx/manifest/foundation/windows10\">\n"
         "  <!-- a package of the tests -->\n"
         "  <Identity " +
         identity_attributes +
         " Version=\"1.2.3.0\" />\n"
         "  <Properties><DisplayName>Test</DisplayName></Properties>\n"
         "</Package>\n";
}

std::string codex_app_identity(const std::string& architecture) {
  return "Name=\"OpenAI.Codex\" Publisher=\"" + std::string(CODEX_APP_PUBLISHER_ATTRIBUTE) +
         "\" ProcessorArchitecture=\"" + architecture + "\"";
}

void write_msix(const std::filesystem::path& file, const std::string& manifest, bool zip64) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      << make_zip({{"AppxManifest.xml", manifest}, {"AppxBlockMap.xml", block_map_for(manifest)}}, zip64);
}

}  // namespace rz::test
