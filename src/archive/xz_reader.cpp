#include "archive/xz_reader.h"

namespace rz::archive {

namespace {
constexpr std::size_t INPUT_CHUNK = 64 * 1024;
}

XzReader::XzReader(const std::filesystem::path& path) : file_(path, std::ios::binary), in_(INPUT_CHUNK) {
  ready_ = file_.is_open() && lzma_stream_decoder(&strm_, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK;
}

XzReader::~XzReader() { lzma_end(&strm_); }

std::expected<std::size_t, std::string> XzReader::read_some(char* out, std::size_t size) {
  if (!ready_) return std::unexpected(std::string("cannot open the archive"));
  if (finished_ || size == 0) return 0;
  strm_.next_out = reinterpret_cast<std::uint8_t*>(out);
  strm_.avail_out = size;
  while (strm_.avail_out == size) {
    lzma_action action = LZMA_RUN;
    if (strm_.avail_in == 0) {
      file_.read(reinterpret_cast<char*>(in_.data()), static_cast<std::streamsize>(in_.size()));
      if (file_.bad()) return std::unexpected(std::string("cannot read the archive"));
      strm_.next_in = in_.data();
      strm_.avail_in = static_cast<std::size_t>(file_.gcount());
      if (strm_.avail_in == 0) action = LZMA_FINISH;
    }
    lzma_ret rc = lzma_code(&strm_, action);
    if (rc == LZMA_STREAM_END) {
      finished_ = true;
      break;
    }
    if (rc != LZMA_OK) return std::unexpected("not a valid xz stream (code " + std::to_string(rc) + ")");
  }
  return size - strm_.avail_out;
}

std::expected<void, std::string> XzReader::read(char* out, std::size_t size) {
  std::size_t got = 0;
  if (has_peek_ && size > 0) {
    out[0] = peek_;
    has_peek_ = false;
    got = 1;
  }
  while (got < size) {
    auto n = read_some(out + got, size - got);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return std::unexpected(std::string("the archive is truncated"));
    got += *n;
  }
  return {};
}

std::expected<bool, std::string> XzReader::at_end() {
  if (has_peek_) return false;
  auto n = read_some(&peek_, 1);
  if (!n) return std::unexpected(n.error());
  if (*n == 0) return true;
  has_peek_ = true;
  return false;
}

}  // namespace rz::archive
