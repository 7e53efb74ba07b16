// What every fuzz target uses to report a broken property: the message and the input on
// standard error, then abort(), which libFuzzer records as a finding and saves the input for.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace rz::fuzz {

[[noreturn]] inline void finding(std::string_view what, std::string_view input) {
  std::fprintf(stderr, "finding: %.*s\ninput (%zu bytes): ", static_cast<int>(what.size()), what.data(), input.size());
  for (unsigned char c : input) {
    if (c >= 0x20 && c < 0x7F && c != '\\') std::fputc(c, stderr);
    else std::fprintf(stderr, "\\x%02X", c);
  }
  std::fputc('\n', stderr);
  std::abort();
}

inline std::string_view as_text(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace rz::fuzz
