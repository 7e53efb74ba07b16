#include "download/progress.h"

#include <algorithm>
#include <charconv>

#include "app/progress.h"
#include "download/messages.h"

namespace rz::download {
namespace {

constexpr double MIB = 1048576.0;

// One digit after a "." whatever the process locale (the window toolkit sets it from the
// user's environment, and printf would then write "1,0" in many of them).
std::string one_decimal(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  if (ec != std::errc()) return "0.0";
  return std::string(buffer, end);
}

}  // namespace

ProgressReporter::ProgressReporter(ProgressSink sink)
    : sink_(std::move(sink)), last_emit_(std::chrono::steady_clock::now()) {}

void ProgressReporter::report(std::uint64_t added, bool known, std::uint64_t total) {
  const std::uint64_t count = downloaded_.fetch_add(added) + added;
  std::lock_guard guard(lock_);
  if (broken_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_emit_ < PROGRESS_SPACING && !(known && count == total)) return;
  last_emit_ = now;
  try {
    if (sink_) sink_(count, known, total);
  } catch (...) {
    broken_ = true;
  }
}

ProgressLine progress_line(std::uint64_t done, bool known, std::uint64_t total, double elapsed_seconds) {
  if (done == 0 && !known) return {STAGE_SINGLE_CONNECTION, std::nullopt};
  const double done_mib = static_cast<double>(done) / MIB;
  std::optional<double> percent;
  std::string size;
  if (known && total > 0) {
    percent = std::min(static_cast<double>(done) / static_cast<double>(total) * 100.0, 99.0);
    size = one_decimal(done_mib) + " / " + one_decimal(static_cast<double>(total) / MIB) + " MB";
  } else if (known) {
    size = one_decimal(done_mib) + " / " + one_decimal(0.0) + " MB";
  } else {
    size = one_decimal(done_mib) + " MB";
  }
  const double speed = done_mib / std::max(elapsed_seconds, 0.001);
  return {STAGE_DOWNLOADING_AT + size + " · " + one_decimal(speed) + " MB/s", percent};
}

void report_progress(ProgressReporter& reporter, std::uint64_t added, bool known, std::uint64_t total) {
  reporter.report(added, known, total);
}

void format_download_progress(const app::AppHandle& app, std::string_view id,
                              std::chrono::steady_clock::time_point start, std::uint64_t done, bool known,
                              std::uint64_t total) {
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ProgressLine line = progress_line(done, known, total, elapsed);
  app::emit_download_progress(app, id, line.stage, line.percent, std::nullopt);
}

ProgressSink download_progress_sink(const app::AppHandle& app, std::string id,
                                    std::chrono::steady_clock::time_point start) {
  return [app, id = std::move(id), start](std::uint64_t done, bool known, std::uint64_t total) {
    format_download_progress(app, id, start, done, known, total);
  };
}

}  // namespace rz::download
