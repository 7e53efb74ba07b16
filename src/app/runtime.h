// The program's two pools: tasks (command bodies) and blocking jobs (scripts, hashing, file
// sweeps, process waits). Command bodies are written as plain blocking code, so both pools grow
// while they are busy instead of queueing behind a slow network request.
#pragma once

#include <functional>
#include <future>
#include <optional>
#include <type_traits>

#include "app/thread_pool.h"

namespace rz::app {

class Runtime {
 public:
  Runtime();

  // Starts a task; nothing waits for it.
  void spawn(std::function<void()> task) { tasks_.submit(std::move(task)); }

  // Starts a detached job on the blocking pool.
  void spawn_blocking(std::function<void()> job) { blocking_.submit(std::move(job)); }

  // Runs a job on the blocking pool and waits for it. Absent when the job ended without a
  // result (it threw); callers answer that as an interrupted job.
  template <class F, class R = std::invoke_result_t<F>>
  std::optional<R> run_blocking(F&& job) {
    static_assert(!std::is_void_v<R>, "a blocking job answers a value");
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    blocking_.submit([promise, job = std::forward<F>(job)]() mutable {
      try {
        promise->set_value(job());
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
    try {
      return future.get();
    } catch (...) {
      return std::nullopt;
    }
  }

 private:
  // Tasks hand jobs to the blocking pool, so the task pool goes first when the runtime ends
  // (members are destroyed in reverse order).
  ThreadPool blocking_;
  ThreadPool tasks_;
};

}  // namespace rz::app
