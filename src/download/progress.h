// Download progress: the reporter that adds up the bytes of every piece and calls the sink at
// most every 125 ms (or when a known total is reached), and the sink that turns a byte count
// into the "download-progress" line the user sees.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.h"

namespace rz::download {

// (bytes done, total known, total). (0, false, 0) announces the single-connection retry.
using ProgressSink = std::function<void(std::uint64_t done, bool known, std::uint64_t total)>;

inline constexpr std::chrono::milliseconds PROGRESS_SPACING{125};

class ProgressReporter {
 public:
  explicit ProgressReporter(ProgressSink sink);
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  // Adds `added` bytes and calls the sink when 125 ms have passed since the last call, or when
  // the total is known and reached. A sink that throws is never called again by this reporter.
  void report(std::uint64_t added, bool known, std::uint64_t total);
  std::uint64_t downloaded() const { return downloaded_.load(); }

 private:
  ProgressSink sink_;
  std::atomic<std::uint64_t> downloaded_{0};
  std::mutex lock_;
  bool broken_ = false;
  std::chrono::steady_clock::time_point last_emit_;
};

struct ProgressLine {
  std::string stage;
  std::optional<double> percent;
};

// The stage text and percent for a byte count `elapsed_seconds` after the download started.
ProgressLine progress_line(std::uint64_t done, bool known, std::uint64_t total, double elapsed_seconds);

// `reporter.report (added, known, total)`.
void report_progress(ProgressReporter& reporter, std::uint64_t added, bool known, std::uint64_t total);

// Emits the "download-progress" line for `id` with `phase` null, measuring speed from `start`.
void format_download_progress(const app::AppHandle& app, std::string_view id,
                              std::chrono::steady_clock::time_point start, std::uint64_t done, bool known,
                              std::uint64_t total);

// `format_download_progress` bound to the application, the id and the start instant.
ProgressSink download_progress_sink(const app::AppHandle& app, std::string id,
                                    std::chrono::steady_clock::time_point start);

}  // namespace rz::download
