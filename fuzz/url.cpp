// The URL parser on any text: it never crashes, and what it writes reads back as itself.
// A line break splits the input into a text and the base it is parsed against.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "core/url.h"

namespace {

using rz::fuzz::finding;

void check_written_form(const rz::url::Url& url, std::string_view input) {
  const std::string href = url.href();
  auto again = rz::url::parse(href);
  if (!again) finding("the written URL does not parse: " + href, input);
  if (again->href() != href) finding("the written URL reads back differently: " + href + " -> " + again->href(), input);
  if (url.href_without_fragment() + (url.fragment ? "#" + *url.fragment : "") != href)
    finding("href without the fragment, plus the fragment, is not href", input);
  // The getters and the origin must not trip on any parsed URL.
  (void)(url.origin().size() + url.protocol().size() + url.host_and_port().size() + url.hostname().size() +
         url.port_text().size() + url.search().size() + url.port_or_default());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = rz::fuzz::as_text(data, size);
  if (auto url = rz::url::parse(input)) check_written_form(*url, input);
  if (std::size_t cut = input.find('\n'); cut != std::string_view::npos) {
    if (auto url = rz::url::parse(input.substr(0, cut), input.substr(cut + 1))) check_written_form(*url, input);
  }
  (void)rz::url::percent_decode(input);
  (void)rz::url::parse_form_urlencoded(input);
  return 0;
}
