#include "download/engine.h"

#include <charconv>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>

#include "download/messages.h"

namespace rz::download {
namespace {

using namespace std::chrono_literals;

bool visible_ascii(std::string_view value) {
  for (unsigned char c : value)
    if (!((c >= 0x20 && c <= 0x7E) || c == '\t')) return false;
  return true;
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<http::Header> identity() { return {{"accept-encoding", "identity"}}; }

EngineError cancelled() { return {EngineFailure::Cancelled, CANCELLED}; }
EngineError too_large() { return {EngineFailure::TooLarge, ENGINE_TOO_LARGE}; }
EngineError write_error(std::string text = ENGINE_WRITE_FAILED) { return {EngineFailure::Write, std::move(text)}; }
EngineError network_error(std::string text) { return {EngineFailure::Network, std::move(text)}; }

std::unexpected<EngineError> failed(EngineError error) { return std::unexpected(std::move(error)); }

bool cancelled_by(const std::expected<http::Head, http::Error>& ended, bool cancel_set) {
  return !ended && ended.error().kind == http::ErrorKind::Cancelled && cancel_set;
}

// The flag every request of one download polls: raised when the job's cancel flag is seen set
// (a watcher looks every 10 ms) or when the engine stops the remaining piece workers.
class StopSignal {
 public:
  explicit StopSignal(std::shared_ptr<std::atomic<bool>> cancel) : cancel_(std::move(cancel)) {
    watcher_ = std::jthread([this](std::stop_token token) {
      std::unique_lock lock(mutex_);
      while (!token.stop_requested()) {
        if (cancel_->load()) flag_.store(true);
        wake_.wait_for(lock, token, 10ms, [] { return false; });
      }
    });
  }
  ~StopSignal() {
    watcher_.request_stop();
    watcher_.join();
  }
  const std::atomic<bool>* flag() const { return &flag_; }
  bool raised() const { return flag_.load(); }
  void raise() { flag_.store(true); }
  bool cancelled() const { return cancel_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::atomic<bool> flag_{false};
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread watcher_;
};

struct SegmentResult {
  enum Kind { Done, Fallback, Failed } kind = Done;
  EngineError error;  // when Failed
  static SegmentResult done() { return {Done, {}}; }
  static SegmentResult fallback() { return {Fallback, {}}; }
  static SegmentResult failed(EngineError error) { return {Failed, std::move(error)}; }
};

// Writes one piece's body at its offset, chunk by chunk.
class PieceWriter {
 public:
  PieceWriter(const OutputFile& file, ProgressReporter& reporter, std::uint64_t offset, std::uint64_t length,
              std::uint64_t total)
      : file_(file), reporter_(reporter), offset_(offset), length_(length), total_(total) {}

  bool on_chunk(std::string_view chunk) {
    if (written_ + chunk.size() > length_) {
      outcome_ = SegmentResult::fallback();
      return false;
    }
    if (!file_.write_at(offset_ + written_, chunk)) {
      outcome_ = SegmentResult::failed(write_error());
      return false;
    }
    written_ += chunk.size();
    report_progress(reporter_, chunk.size(), true, total_);
    return true;
  }

  // The piece's outcome once its exchange has ended.
  SegmentResult finish(const std::expected<http::Head, http::Error>& ended, const StopSignal& stop) const {
    if (outcome_) return *outcome_;
    if (cancelled_by(ended, stop.cancelled())) return SegmentResult::failed(cancelled());
    if (!ended) return SegmentResult::fallback();
    return written_ == length_ ? SegmentResult::done() : SegmentResult::fallback();
  }

 private:
  const OutputFile& file_;
  ProgressReporter& reporter_;
  std::uint64_t offset_, length_, total_;
  std::uint64_t written_ = 0;
  std::optional<SegmentResult> outcome_;
};

// A streamed whole answer written from offset 0.
class WholeBody {
 public:
  WholeBody(OutputFile file, const ProgressSink& sink, std::uint64_t limit)
      : file_(std::move(file)), sink_(sink), limit_(limit) {}

  // Called with the answer's head; false ends the exchange with `failure` set.
  bool begin(const http::Head& head) {
    if (head.content_length && *head.content_length > limit_) return fail_with(too_large());
    if (!file_.set_length(0)) return fail_with(write_error());
    known_ = head.content_length && *head.content_length != 0;
    total_ = head.content_length.value_or(0);
    reporter_.emplace(sink_);
    return true;
  }

  bool on_chunk(std::string_view chunk) {
    if (bytes_ + chunk.size() > limit_) return fail_with(too_large());
    if (!file_.write_at(bytes_, chunk)) return fail_with(write_error());
    bytes_ += chunk.size();
    report_progress(*reporter_, chunk.size(), known_, total_);
    return true;
  }

  EngineResult<std::uint64_t> finish(const std::expected<http::Head, http::Error>& ended,
                                     const std::atomic<bool>& cancel) {
    if (failure_) return failed(*failure_);
    if (cancelled_by(ended, cancel.load())) return failed(cancelled());
    if (!ended) return failed(network_error(ENGINE_BODY_INTERRUPTED));
    if (bytes_ == 0 || (known_ && bytes_ != total_)) return failed(network_error(ENGINE_LENGTH_MISMATCH));
    if (!file_.flush()) return failed(write_error());
    if (sink_) sink_(reporter_->downloaded(), known_, total_);
    file_.close();
    return bytes_;
  }

 private:
  bool fail_with(EngineError error) {
    failure_ = std::move(error);
    return false;
  }

  OutputFile file_;
  const ProgressSink& sink_;
  std::uint64_t limit_;
  bool known_ = false;
  std::uint64_t total_ = 0;
  std::uint64_t bytes_ = 0;
  std::optional<ProgressReporter> reporter_;
  std::optional<EngineError> failure_;
};

// The shared state of a download in pieces.
class Segments {
 public:
  Segments(const DownloadRequest& request, const SegmentedProbe& probe, OutputFile file, StopSignal& stop,
           std::shared_ptr<http::TlsSessions> sessions)
      : request_(request),
        probe_(probe),
        file_(std::move(file)),
        stop_(stop),
        reporter_(request.sink),
        sessions_(std::move(sessions)),
        next_start_(probe.first_end + 1) {
    for (std::uint64_t s = probe.first_end + 1; s < probe.total; s += PIECE_SIZE) ++pieces_;
  }
  ~Segments() { join(); }

  const OutputFile& file() const { return file_; }
  OutputFile take_file() { return std::move(file_); }
  ProgressReporter& reporter() { return reporter_; }

  void start_workers() {
    const std::size_t count = std::min<std::size_t>(PIECE_CONNECTIONS, pieces_);
    try {
      for (std::size_t i = 0; i < count; ++i)
        workers_.emplace_back([this] {
          http::Connection connection(sessions_);
          work(connection);
        });
    } catch (const std::exception& e) {  // no thread to be had: this runs inside the client's callback
      settle(SegmentResult::failed(network_error(std::string(ENGINE_SEGMENT_DIED) + e.what())));
    }
  }

  // Keeps the first result that is not Done and stops everything else.
  void settle(SegmentResult result) {
    if (result.kind == SegmentResult::Done) return;
    std::lock_guard lock(mutex_);
    if (!retained_) {
      retained_ = std::move(result);
      stop_.raise();
    }
  }

  void join() {
    for (auto& worker : workers_)
      if (worker.joinable()) worker.join();
  }

  // After the join: the retained result, or Done when every piece was written.
  SegmentResult outcome(bool first_done) {
    std::lock_guard lock(mutex_);
    if (retained_) return *retained_;
    if (first_done && completed_.load() == pieces_) return SegmentResult::done();
    return stop_.cancelled() ? SegmentResult::failed(cancelled()) : SegmentResult::fallback();
  }

  // Fetches pieces on `connection` until none is left or the download stops.
  void work(http::Connection& connection) {
    try {
      while (true) {
        if (stop_.raised()) {
          if (stop_.cancelled()) settle(SegmentResult::failed(cancelled()));
          return;
        }
        const std::uint64_t start = next_start_.fetch_add(PIECE_SIZE);
        if (start >= probe_.total) return;
        const std::uint64_t end = std::min(start + PIECE_SIZE - 1, probe_.total - 1);
        SegmentResult result = fetch_segment(start, end, connection);
        if (result.kind != SegmentResult::Done) {
          settle(std::move(result));
          return;
        }
        ++completed_;
      }
    } catch (const std::exception& e) {
      settle(SegmentResult::failed(network_error(std::string(ENGINE_SEGMENT_DIED) + e.what())));
    } catch (...) {
      settle(SegmentResult::failed(network_error(std::string(ENGINE_SEGMENT_DIED) + "unknown failure")));
    }
  }

 private:
  SegmentResult fetch_segment(std::uint64_t start, std::uint64_t end, http::Connection& connection) {
    GetOptions options;
    options.connection = &connection;
    options.headers = identity();
    options.headers.push_back({"range", "bytes=" + std::to_string(start) + "-" + std::to_string(end)});
    options.headers.push_back({"if-range", probe_.validator.value});
    options.cancel = stop_.flag();
    const std::uint64_t last = std::min(end, probe_.total - 1);
    std::optional<PieceWriter> writer;
    bool unusable = false;
    auto ended = client_get(
        request_.client, request_.url, options,
        [&](const http::Head& head) {
          auto range = parse_content_range(head.headers);
          const bool usable = head.status == 206 && range && range->start == start && range->end == last &&
                              range->total == probe_.total &&
                              (!head.content_length || *head.content_length == last - start + 1) &&
                              validator_matches(head.headers, probe_.validator);
          if (!usable) {
            unusable = true;
            return false;
          }
          writer.emplace(file_, reporter_, start, last - start + 1, probe_.total);
          return true;
        },
        [&](std::string_view chunk) { return writer->on_chunk(chunk); });
    if (unusable) return SegmentResult::fallback();
    if (!writer)
      return cancelled_by(ended, stop_.cancelled()) ? SegmentResult::failed(cancelled()) : SegmentResult::fallback();
    return writer->finish(ended, stop_);
  }

  const DownloadRequest& request_;
  const SegmentedProbe& probe_;
  OutputFile file_;
  StopSignal& stop_;
  ProgressReporter reporter_;
  std::shared_ptr<http::TlsSessions> sessions_;
  std::atomic<std::uint64_t> next_start_;
  std::uint64_t pieces_ = 0;
  std::atomic<std::uint64_t> completed_{0};
  std::mutex mutex_;
  std::optional<SegmentResult> retained_;
  std::vector<std::thread> workers_;
};

// The one plain GET after the ranged road was left (at most once per download).
EngineResult<std::uint64_t> single_connection(DownloadRequest& request, http::Connection& connection) {
  const std::atomic<bool>& cancel = *request.cancel;
  if (cancel.load()) return failed(cancelled());
  std::optional<WholeBody> body;
  std::optional<EngineError> failure;
  GetOptions options;
  options.headers = identity();
  options.cancel = &cancel;
  options.connection = &connection;
  auto ended = client_get(
      request.client, request.url, options,
      [&](const http::Head& head) {
        if (head.status != 200) {
          failure = network_error(ENGINE_REQUEST_FAILED);
          return false;
        }
        if (head.content_length && *head.content_length > request.limit) {
          failure = too_large();
          return false;
        }
        OutputFile file;
        if (request.file) {
          file = std::move(*request.file);
          request.file.reset();
        } else {
          auto reopened = OutputFile::open_truncated(request.path);
          if (!reopened) {
            failure = write_error(ENGINE_CANNOT_RETRY);
            return false;
          }
          file = std::move(*reopened);
        }
        body.emplace(std::move(file), request.sink, request.limit);
        return body->begin(head);
      },
      [&](std::string_view chunk) { return body->on_chunk(chunk); });
  if (failure) return failed(*failure);
  if (body) return body->finish(ended, cancel);
  if (cancelled_by(ended, cancel.load())) return failed(cancelled());
  return failed(network_error(ENGINE_REQUEST_FAILED));
}

// The answer to the first request, which asks for the first piece: a whole file (200) starts a
// whole-file download, a usable partial answer starts a segmented one, anything else drops to
// the single-connection retry.
class FirstAnswer {
 public:
  FirstAnswer(DownloadRequest& request, StopSignal& stop, std::shared_ptr<http::TlsSessions> sessions)
      : request_(request), stop_(stop), sessions_(std::move(sessions)) {}

  bool on_head(const http::Head& head) { return head.status == 200 ? start_whole(head) : start_segmented(head); }

  bool on_chunk(std::string_view chunk) {
    if (mode_ == Mode::Whole) return whole_->on_chunk(chunk);
    return first_piece_->on_chunk(chunk);
  }

  // How the download ended once the first exchange is over; absent when it goes on with one
  // plain request (`restarted` then tells whether a segmented download was given up).
  std::optional<EngineResult<std::uint64_t>> finish(const std::expected<http::Head, http::Error>& ended,
                                                    http::Connection& first_connection) {
    switch (mode_) {
      case Mode::Failed: return failed(failure_);
      case Mode::Whole: return whole_->finish(ended, *request_.cancel);
      case Mode::Undecided:
      case Mode::Dropped:
        if (cancelled_by(ended, request_.cancel->load())) return failed(cancelled());
        return std::nullopt;
      case Mode::Segmented: return finish_segmented(ended, first_connection);
    }
    return std::nullopt;
  }

  bool restarted() const { return restarted_; }

 private:
  enum class Mode { Undecided, Failed, Whole, Segmented, Dropped };

  std::optional<OutputFile> take_file() {
    if (!request_.file) return std::nullopt;
    OutputFile file = std::move(*request_.file);
    request_.file.reset();
    return file;
  }

  bool failed_with(EngineError error) {
    mode_ = Mode::Failed;
    failure_ = std::move(error);
    return false;
  }

  bool start_whole(const http::Head& head) {
    if (head.content_length && *head.content_length > request_.limit) return failed_with(too_large());
    auto file = take_file();
    if (!file) return failed_with(write_error(ENGINE_CANNOT_RETRY));
    mode_ = Mode::Whole;
    whole_.emplace(std::move(*file), request_.sink, request_.limit);
    return whole_->begin(head);
  }

  bool start_segmented(const http::Head& head) {
    probe_ = probe_segmented(head, request_.limit);
    if (!probe_) {
      mode_ = Mode::Dropped;
      return false;
    }
    auto file = take_file();
    if (!file) return failed_with(write_error(ENGINE_CANNOT_RETRY));
    if (auto reserved = file->set_length(probe_->total); !reserved)
      return failed_with(write_error(std::string(ENGINE_CANNOT_RESERVE) + reserved.error()));
    mode_ = Mode::Segmented;
    segments_ = std::make_unique<Segments>(request_, *probe_, std::move(*file), stop_, sessions_);
    first_piece_.emplace(segments_->file(), segments_->reporter(), 0, probe_->first_end + 1, probe_->total);
    segments_->start_workers();
    return true;
  }

  std::optional<EngineResult<std::uint64_t>> finish_segmented(const std::expected<http::Head, http::Error>& ended,
                                                              http::Connection& first_connection) {
    SegmentResult first = first_piece_->finish(ended, stop_);
    const bool first_done = first.kind == SegmentResult::Done;
    segments_->settle(std::move(first));
    // The first answer's connection is free now: it takes pieces like the workers.
    if (first_done) segments_->work(first_connection);
    segments_->join();
    SegmentResult outcome = segments_->outcome(first_done);
    OutputFile file = segments_->take_file();
    const std::uint64_t written = segments_->reporter().downloaded();
    first_piece_.reset();
    segments_.reset();
    if (outcome.kind == SegmentResult::Failed) return failed(std::move(outcome.error));
    if (outcome.kind == SegmentResult::Done) {
      if (auto flushed = file.flush(); !flushed)
        return failed(write_error(std::string(ENGINE_WRITE_FAILED) + ": " + flushed.error()));
      if (request_.sink) request_.sink(written, true, probe_->total);
      file.close();
      return probe_->total;
    }
    file.close();
    restarted_ = true;
    return std::nullopt;
  }

  DownloadRequest& request_;
  StopSignal& stop_;
  std::shared_ptr<http::TlsSessions> sessions_;
  Mode mode_ = Mode::Undecided;
  EngineError failure_;
  bool restarted_ = false;
  std::optional<SegmentedProbe> probe_;
  std::optional<WholeBody> whole_;
  std::unique_ptr<Segments> segments_;      // uses `stop_` and `probe_`
  std::optional<PieceWriter> first_piece_;  // uses the file and reporter of `segments_`
};

}  // namespace

void wait_cancelled(const std::atomic<bool>& flag) {
  while (!flag.load()) std::this_thread::sleep_for(CANCEL_POLL);
}

std::optional<ContentRange> parse_content_range(const std::vector<http::Header>& headers) {
  auto value = http::find_header(headers, "content-range");
  if (!value || !visible_ascii(*value)) return std::nullopt;
  std::string_view text = *value;
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view range = text.substr(0, slash);
  auto dash = range.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto start = parse_u64(range.substr(0, dash));
  auto end = parse_u64(range.substr(dash + 1));
  auto total = parse_u64(text.substr(slash + 1));
  if (!start || !end || !total || *start > *end || *end >= *total) return std::nullopt;
  return ContentRange{*start, *end, *total};
}

bool validator_matches(const std::vector<http::Header>& headers, const RangeValidator& validator) {
  auto value = http::find_header(headers, validator.name);
  return value && visible_ascii(*value) && *value == validator.value;
}

std::optional<SegmentedProbe> probe_segmented(const http::Head& answer, std::uint64_t limit) {
  if (answer.status != 206) return std::nullopt;
  auto range = parse_content_range(answer.headers);
  if (!range) return std::nullopt;
  std::optional<RangeValidator> validator;
  if (auto etag = answer.header("etag"); etag && visible_ascii(*etag) && !etag->starts_with("W/")) {
    validator = RangeValidator{"etag", *etag};
  } else if (auto modified = answer.header("last-modified"); modified && visible_ascii(*modified)) {
    validator = RangeValidator{"last-modified", *modified};
  }
  if (!validator) return std::nullopt;
  const std::uint64_t total = range->total;
  if (range->start != 0 || total < SEGMENTED_MIN_SIZE || total > limit) return std::nullopt;
  if (range->end != std::min(total - 1, PIECE_SIZE - 1)) return std::nullopt;
  if (answer.content_length && *answer.content_length != range->end + 1) return std::nullopt;
  return SegmentedProbe{std::move(*validator), total, range->end};
}

EngineResult<std::uint64_t> download_to_file(DownloadRequest request) {
  if (!request.cancel) request.cancel = std::make_shared<std::atomic<bool>>(false);
  if (request.cancel->load()) return failed(cancelled());

  std::shared_ptr<http::TlsSessions> sessions = http::TlsSessions::create();
  http::Connection first_connection(sessions);
  bool restarted = false;
  {
    StopSignal stop(request.cancel);
    FirstAnswer first(request, stop, sessions);
    GetOptions options;
    options.headers = identity();
    options.headers.push_back({"range", "bytes=0-" + std::to_string(PIECE_SIZE - 1)});
    options.cancel = stop.flag();
    options.connection = &first_connection;
    auto ended = client_get(
        request.client, request.url, options, [&](const http::Head& head) { return first.on_head(head); },
        [&](std::string_view chunk) { return first.on_chunk(chunk); });
    if (auto finished = first.finish(ended, first_connection)) return std::move(*finished);
    restarted = first.restarted();
  }
  if (restarted && request.sink) request.sink(0, false, 0);
  return single_connection(request, first_connection);
}

}  // namespace rz::download
