// The Node.js release index on any text: a picked version is a plain release of major 22 or
// later.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "download/node.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = rz::fuzz::as_text(data, size);
  auto version = rz::download::pick_node_lts(input);
  if (!version) return 0;
  if (version->major < 22) rz::fuzz::finding("picked a major below 22", input);
  if (!version->prerelease.empty() || !version->build.empty())
    rz::fuzz::finding("picked a pre-release or build", input);
  (void)rz::download::node_package_file_name(*version, "linux");
  return 0;
}
