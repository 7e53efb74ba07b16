// The catalog document and its signed envelope on any text. An accepted catalog, written the
// way the page gets it and read again, is the same catalog.
#include <cstddef>
#include <cstdint>
#include <string>

#include "catalog/document.h"
#include "catalog/records.h"
#include "catalog/refresh.h"
#include "check.h"

namespace {

// A well-formed Ed25519 public key (the first test key of RFC 8032): no fuzzed input carries a
// signature made with it.
constexpr std::string_view UNUSED_KEY = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = rz::fuzz::as_text(data, size);
  (void)rz::catalog::read_json_document(input);
  if (auto catalog = rz::catalog::read_catalog(input)) {
    (void)rz::catalog::validate_catalog(*catalog);
    rz::Value written = rz::Value::object();
    written["revision"] = catalog->revision;
    written["apps"] = rz::catalog::write_apps(catalog->apps);
    const std::string text = written.dump();
    auto again = rz::catalog::read_catalog(text);
    if (!again) rz::fuzz::finding("the written catalog does not read: " + again.error().text() + "\n" + text, input);
    if (*again != *catalog) rz::fuzz::finding("the written catalog reads back differently:\n" + text, input);
  }
  if (auto envelope = rz::catalog::read_envelope(input)) (void)rz::catalog::read_catalog(envelope->payload);
  if (rz::catalog::verify_envelope(input, UNUSED_KEY)) rz::fuzz::finding("an unsigned envelope passed", input);
  return 0;
}
