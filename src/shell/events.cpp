#include "shell/events.h"

namespace rz::shell {

bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

void Events::emit(std::string_view window, std::string_view event, const Value& payload) {
  Queued item{std::string(window), std::string(event), payload.dump(-1, ' ', false, Value::error_handler_t::replace)};
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(item));
    schedule = !scheduled_;
    scheduled_ = true;
  }
  if (schedule) post_([this] { drain(); });
}

void Events::drain() {
  std::deque<Queued> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
    scheduled_ = false;
  }
  for (const auto& item : batch) {
    for (const auto& [window, events] : listeners_) {
      if (!item.window.empty() && item.window != window) continue;
      auto it = events.find(item.event);
      if (it == events.end() || it->second.empty()) continue;
      sink_.deliver(window, item.event, item.payload);
    }
  }
}

void Events::listen(std::string_view window, std::string_view event, std::int64_t id) {
  auto& events = listeners_[std::string(window)];
  events[std::string(event)].insert(id);
}

void Events::unlisten(std::string_view window, std::string_view event, std::int64_t id) {
  auto w = listeners_.find(window);
  if (w == listeners_.end()) return;
  auto e = w->second.find(event);
  if (e == w->second.end()) return;
  auto it = e->second.find(id);
  if (it != e->second.end()) e->second.erase(it);
  if (e->second.empty()) w->second.erase(e);
}

void Events::forget(std::string_view window) {
  auto w = listeners_.find(window);
  if (w != listeners_.end()) listeners_.erase(w);
}

bool Events::listening(std::string_view window, std::string_view event) const {
  auto w = listeners_.find(window);
  if (w == listeners_.end()) return false;
  auto e = w->second.find(event);
  return e != w->second.end() && !e->second.empty();
}

}  // namespace rz::shell
