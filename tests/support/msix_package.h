// Small MSIX-like packages for tests: ZIP archives (optionally in the ZIP64 layout) holding an
// AppxManifest.xml and the AppxBlockMap.xml that describes it, or any other entries.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rz::test {

struct ZipEntry {
  std::string name;
  std::string content;
  bool deflate = true;
  bool wrong_crc = false;  // the directory records a CRC-32 off by one
};

// The bytes of a ZIP archive holding `entries` in order.
std::string make_zip(const std::vector<ZipEntry>& entries, bool zip64 = false);

// The block map text of a manifest: its size and the SHA-256 of each 64 KiB block.
std::string block_map_for(const std::string& manifest);

// A manifest with one Identity element carrying `identity_attributes` as written.
std::string manifest_with(const std::string& identity_attributes);

// The Identity attributes of a Codex App package for `architecture` ("x64", "arm64", ...): the
// name and the publisher whose id makes the family OpenAI.Codex_3k8sg7r9htsxt.
std::string codex_app_identity(const std::string& architecture);

// Writes a package of `manifest` and its block map to `file`.
void write_msix(const std::filesystem::path& file, const std::string& manifest, bool zip64 = false);

}  // namespace rz::test
