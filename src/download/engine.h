// The download engine: one installer from an allow-listed address into a file the caller has
// created. It asks for the first 8 MiB; when the server answers with a usable partial answer
// for a file of at least 16 MiB that carries a strong validator, the rest comes in 8 MiB pieces
// over up to three more connections, each written straight to its offset; once the first
// answer's body is done, its connection takes pieces too, so at most four bodies stream at once.
// Every connection is kept open from one piece to the next, and the connections of a download
// resume one another's TLS sessions; each piece is still its own checked request. Otherwise one
// whole answer is streamed. An unusable piece answer restarts the download once on one
// connection.
//
// A failed download answers its kind, which callers decide on, beside the engine's own text.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/http.h"
#include "core/result.h"
#include "download/client.h"
#include "download/files.h"
#include "download/progress.h"

namespace rz::download {

inline constexpr std::uint64_t PIECE_SIZE = 8388608;           // 8 MiB
inline constexpr std::uint64_t SEGMENTED_MIN_SIZE = 16777216;  // 16 MiB
inline constexpr std::size_t PIECE_CONNECTIONS = 3;            // besides the first answer's body
inline constexpr std::chrono::milliseconds CANCEL_POLL{80};

struct DownloadRequest {
  DownloadClient client;
  std::string url;                 // allow-listed and serialised
  std::filesystem::path path;      // the target, reopened only for the single-connection retry
  std::optional<OutputFile> file;  // the created target; taken at most once
  std::uint64_t limit = 0;         // largest size accepted
  std::shared_ptr<std::atomic<bool>> cancel;
  ProgressSink sink;
};

// What ended a download: the job's cancel flag, a file over the limit, this machine failing to
// write, reserve or reopen the file, or else the network (no usable answer, a body cut short or
// of the wrong length, a piece worker that died).
enum class EngineFailure { Cancelled, TooLarge, Write, Network };

struct EngineError {
  EngineFailure kind = EngineFailure::Network;
  std::string text;  // the engine's message (download/messages.h), with the system's detail where it has one
};

template <class T>
using EngineResult = std::expected<T, EngineError>;

// The bytes written (the file is then closed), or what ended the download.
EngineResult<std::uint64_t> download_to_file(DownloadRequest request);

// Returns once the flag is set, looking every 80 ms.
void wait_cancelled(const std::atomic<bool>& flag);

struct ContentRange {
  std::uint64_t start = 0, end = 0, total = 0;
  bool operator==(const ContentRange&) const = default;
};

// "content-range: bytes S-E/T" with S <= E < T.
std::optional<ContentRange> parse_content_range(const std::vector<http::Header>& headers);

struct RangeValidator {
  std::string name;   // "etag" or "last-modified"
  std::string value;  // exactly as received
};

struct SegmentedProbe {
  RangeValidator validator;
  std::uint64_t total = 0;
  std::uint64_t first_end = 0;
};

// Whether the first answer allows a download in pieces, and with what.
std::optional<SegmentedProbe> probe_segmented(const http::Head& answer, std::uint64_t limit);

// The answer's header of the validator's name equals the validator byte for byte.
bool validator_matches(const std::vector<http::Header>& headers, const RangeValidator& validator);

}  // namespace rz::download
