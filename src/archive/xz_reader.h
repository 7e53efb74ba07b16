// Sequential reading of an xz-compressed file.
#pragma once

#include <lzma.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rz::archive {

class XzReader {
 public:
  explicit XzReader(const std::filesystem::path& path);
  ~XzReader();
  XzReader(const XzReader&) = delete;
  XzReader& operator=(const XzReader&) = delete;

  // Fills `out` with exactly `size` bytes; an error text on a read or decode failure, or when
  // the stream ends first ("truncated").
  std::expected<void, std::string> read(char* out, std::size_t size);
  // True when the compressed stream ended and every decoded byte was read.
  std::expected<bool, std::string> at_end();

 private:
  std::expected<std::size_t, std::string> read_some(char* out, std::size_t size);

  std::ifstream file_;
  lzma_stream strm_ = LZMA_STREAM_INIT;
  bool ready_ = false;
  bool finished_ = false;
  std::vector<std::uint8_t> in_;
  char peek_ = 0;
  bool has_peek_ = false;
};

}  // namespace rz::archive
