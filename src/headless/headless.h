// The shell without a window, for the command harness: events, opened addresses and the
// analytics page are printed as JSON lines, the clipboard's text comes from a file.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "app/ui.h"
#include "platform/clipboard.h"
#include "platform/opener.h"

namespace rz::headless {

// One JSON text per line, whole lines only, from any thread.
class Output {
 public:
  explicit Output(std::ostream& out) : out_(out) {}
  void line(const Value& value);
  void raw_line(const std::string& text);

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

class HeadlessWindow final : public app::Window {
 public:
  explicit HeadlessWindow(std::string label) : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  bool is_minimized() override;
  bool is_visible() override;
  LogResult<void> show() override;
  LogResult<void> unminimize() override;
  LogResult<void> set_focus() override;
  LogResult<void> set_always_on_top(bool on_top) override;
  LogResult<bool> is_always_on_top() override;

 private:
  std::mutex mutex_;
  std::string label_;
  bool visible_ = true;
  bool minimized_ = false;
  bool on_top_ = false;
};

// Events become {"event":NAME,"payload":VALUE} lines (with "window" when sent to one window);
// posted functions run in order on one thread of their own, standing in for the main loop.
class HeadlessUi final : public app::Ui {
 public:
  explicit HeadlessUi(Output& out);
  ~HeadlessUi() override;
  void emit(std::string_view event, const Value& payload) override;
  void emit_to(std::string_view window, std::string_view event, const Value& payload) override;
  void post(std::function<void()> fn) override;
  app::Window* window(std::string_view label) override;
  LogResult<void> show_analytics_page(std::string_view state) override;
  // Waits until every posted function has run.
  void drain();

 private:
  void loop();
  Output& out_;
  HeadlessWindow main_{"main"};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// The clipboard's text is the file's content; no file means no text.
class FileClipboard final : public platform::Clipboard {
 public:
  explicit FileClipboard(std::optional<std::filesystem::path> file) : file_(std::move(file)) {}
  LogResult<std::optional<std::string>> read_text() override;

 private:
  std::optional<std::filesystem::path> file_;
};

// Prints {"open":ADDRESS} or {"openPath":PATH} instead of starting a program.
class PrintingOpener final : public platform::Opener {
 public:
  explicit PrintingOpener(Output& out) : out_(out) {}
  LogResult<void> open_url(std::string_view url) override;
  LogResult<void> open_path(const std::filesystem::path& path) override;

 private:
  Output& out_;
};

}  // namespace rz::headless
