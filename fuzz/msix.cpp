// The Codex App package reader on any bytes: as a ZIP container (through a file, as the program
// reads downloaded packages), and as manifest and block-map text. An identity it gives has a
// family name of the form NAME_ID with a 13-character publisher id, and an entry it reads is
// never larger than the cap.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive/zip_reader.h"
#include "check.h"
#include "desktop/msix.h"

namespace {

void check_identity(const std::optional<rz::desktop::PackageIdentity>& identity, std::string_view input) {
  if (!identity) return;
  const std::string& family = identity->family_name;
  auto cut = family.rfind('_');
  if (cut == std::string::npos || cut == 0 || family.size() - cut - 1 != 13 ||
      family.find_first_not_of("0123456789abcdefghjkmnpqrstvwxyz", cut + 1) != std::string::npos)
    rz::fuzz::finding("a family name without its publisher id: " + family, input);
}

const std::filesystem::path& scratch_file() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("razozuz-fuzz-msix-" + std::to_string(::getpid()) + ".zip");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = rz::fuzz::as_text(data, size);
  check_identity(rz::desktop::manifest_identity(input), input);
  const std::size_t half = input.size() / 2;
  (void)rz::desktop::manifest_matches_block_map(input.substr(0, half), input.substr(half));

  std::ofstream(scratch_file(), std::ios::binary | std::ios::trunc)
      .write(input.data(), static_cast<std::streamsize>(size));
  constexpr std::uint64_t CAP = 1 << 20;
  auto entry = rz::archive::read_zip_entry(scratch_file(), "AppxManifest.xml", CAP);
  if (entry && entry->size() > CAP) rz::fuzz::finding("an entry larger than the cap", input);
  check_identity(rz::desktop::read_msix_identity(scratch_file()), input);
  return 0;
}
