// The custom service address rule on any text: an accepted address is in its final form (it
// is accepted again unchanged) and holds nothing the rule refuses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "catalog/base_url.h"
#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = rz::fuzz::as_text(data, size);
  auto accepted = rz::catalog::parse_base_url(input);
  if (!accepted) {
    if (accepted.error() != rz::catalog::BASE_URL_MESSAGE) rz::fuzz::finding("refused with another message", input);
    return 0;
  }
  const std::string& out = *accepted;
  if (!out.starts_with("http://") && !out.starts_with("https://")) rz::fuzz::finding("not http(s): " + out, input);
  if (out.ends_with('/')) rz::fuzz::finding("trailing slash kept: " + out, input);
  if (out.find_first_of("?#\\ \t\r\n") != std::string::npos) rz::fuzz::finding("refused character kept: " + out, input);
  auto again = rz::catalog::parse_base_url(out);
  if (!again || *again != out) rz::fuzz::finding("not stable: " + out, input);
  return 0;
}
