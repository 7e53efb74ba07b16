// The SHASUMS256.txt reader on any text. The first line names the file to look for, the rest is
// the list; a found hash is 64 hexadecimal digits written on a line of the list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "download/node.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = rz::fuzz::as_text(data, size);
  const std::size_t cut = input.find('\n');
  const std::string_view file = cut == std::string_view::npos ? input : input.substr(0, cut);
  const std::string_view list = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  auto hash = rz::download::sha256_from_shasums(list, file);
  if (!hash) return 0;
  if (hash->size() != 64 || hash->find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    rz::fuzz::finding("not a SHA-256 in hex: " + *hash, input);
  if (list.find(*hash) == std::string_view::npos) rz::fuzz::finding("a hash that is not in the list", input);
  return 0;
}
