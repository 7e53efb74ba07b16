// Events to the page: sent from any thread, queued in order and delivered on the main thread to
// the windows whose page listens for them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "core/json.h"
#include "shell/shell.h"

namespace rz::shell {

// Letters, digits, "-", "/", ":" and "_", at least one.
bool is_valid_event_name(std::string_view name);

class Events {
 public:
  using Post = std::function<void(std::function<void()>)>;
  // `post` runs a function on the main thread later; `sink` puts an event into a page.
  Events(Post post, EventSink& sink) : post_(std::move(post)), sink_(sink) {}

  // Any thread. `window` empty: every window that listens.
  void emit(std::string_view window, std::string_view event, const Value& payload);

  // Main thread: the page's subscriptions, by its listener id.
  void listen(std::string_view window, std::string_view event, std::int64_t id);
  void unlisten(std::string_view window, std::string_view event, std::int64_t id);
  // A page that went away (reload, navigation) keeps no subscriptions.
  void forget(std::string_view window);
  bool listening(std::string_view window, std::string_view event) const;

 private:
  struct Queued {
    std::string window;
    std::string event;
    std::string payload;
  };
  void drain();

  Post post_;
  EventSink& sink_;
  std::mutex mutex_;
  std::deque<Queued> queue_;
  bool scheduled_ = false;
  std::map<std::string, std::map<std::string, std::multiset<std::int64_t>, std::less<>>, std::less<>> listeners_;
};

}  // namespace rz::shell
