#include "headless/headless.h"

#include <fstream>
#include <sstream>
#include "platform/path_text.h"

namespace rz::headless {

void Output::line(const Value& value) {
  raw_line(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Output::raw_line(const std::string& text) {
  std::lock_guard lock(mutex_);
  out_ << text << '\n';
  out_.flush();
}

bool HeadlessWindow::is_minimized() {
  std::lock_guard lock(mutex_);
  return minimized_;
}
bool HeadlessWindow::is_visible() {
  std::lock_guard lock(mutex_);
  return visible_;
}
LogResult<void> HeadlessWindow::show() {
  std::lock_guard lock(mutex_);
  visible_ = true;
  return {};
}
LogResult<void> HeadlessWindow::unminimize() {
  std::lock_guard lock(mutex_);
  minimized_ = false;
  return {};
}
LogResult<void> HeadlessWindow::set_focus() { return {}; }
LogResult<void> HeadlessWindow::set_always_on_top(bool on_top) {
  std::lock_guard lock(mutex_);
  on_top_ = on_top;
  return {};
}
LogResult<bool> HeadlessWindow::is_always_on_top() {
  std::lock_guard lock(mutex_);
  return on_top_;
}

HeadlessUi::HeadlessUi(Output& out) : out_(out), thread_([this] { loop(); }) {}

HeadlessUi::~HeadlessUi() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void HeadlessUi::emit(std::string_view event, const Value& payload) {
  Value line = Value::object();
  line["event"] = std::string(event);
  line["payload"] = payload;
  out_.line(line);
}

void HeadlessUi::emit_to(std::string_view window, std::string_view event, const Value& payload) {
  Value line = Value::object();
  line["event"] = std::string(event);
  line["window"] = std::string(window);
  line["payload"] = payload;
  out_.line(line);
}

void HeadlessUi::post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
  }
  wake_.notify_all();
}

app::Window* HeadlessUi::window(std::string_view label) { return label == "main" ? &main_ : nullptr; }

LogResult<void> HeadlessUi::show_analytics_page(std::string_view state) {
  Value line = Value::object();
  line["analyticsPage"] = std::string(state);
  out_.line(line);
  return {};
}

void HeadlessUi::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !running_; });
}

void HeadlessUi::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;
    auto fn = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    lock.unlock();
    try {
      fn();
    } catch (...) {
    }
    lock.lock();
    running_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

LogResult<std::optional<std::string>> FileClipboard::read_text() {
  if (!file_) return std::optional<std::string>{};
  std::ifstream in(*file_, std::ios::binary);
  if (!in) return std::optional<std::string>{};
  std::ostringstream text;
  text << in.rdbuf();
  return std::optional<std::string>(text.str());
}

LogResult<void> PrintingOpener::open_url(std::string_view url) {
  Value line = Value::object();
  line["open"] = std::string(url);
  out_.line(line);
  return {};
}

LogResult<void> PrintingOpener::open_path(const std::filesystem::path& path) {
  Value line = Value::object();
  line["openPath"] = platform::utf8_from_path(path);
  out_.line(line);
  return {};
}

}  // namespace rz::headless
