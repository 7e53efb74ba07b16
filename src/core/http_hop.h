// One exchange of the HTTP client: a single request to one URL on an easy handle, driven by the
// multi loop that wakes every 80 ms to look at the cancel flag and the stall clock. A redirect
// answer ends the hop with its target; following it is the caller's part.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http_detail.h"

namespace rz::http::detail {

enum class Stop { None, Follow, TooLarge, Aborted, Cancelled, Stalled };

struct HopState {
  const Request* request = nullptr;
  const std::function<bool(const Head&)>* on_head = nullptr;
  const std::function<bool(std::string_view)>* on_data = nullptr;
  CURL* easy = nullptr;
  std::string url;
  bool may_follow = false;  // a redirect answer ends this hop instead of being the answer

  std::vector<Header> headers;  // of the answer being received
  bool head_done = false;       // the final answer's head was handed to on_head
  long status = 0;
  std::optional<std::string> location;  // set when this hop ends in a redirect to follow
  std::uint64_t received = 0;
  Clock::time_point last_byte;
  Stop stop = Stop::None;
  Head head;
};

bool cancelled(const Request& r);

// Runs one request to `s.url`. On return `s` tells how it ended; the error is set for failures
// other than a redirect to follow.
std::expected<void, Error> run_hop(HopState& s, const std::string& method, const std::optional<std::string>& body,
                                   const std::vector<Header>& headers, Clock::time_point deadline);

}  // namespace rz::http::detail
