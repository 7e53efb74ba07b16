// Monotonic and wall time, behind a port so tests can move time.
#pragma once

#include <chrono>

namespace rz::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point now() const = 0;
  virtual std::chrono::system_clock::time_point wall_now() const = 0;
};

}  // namespace rz::platform
