// A pool of worker threads that grows up to a limit while every thread is busy and shrinks back
// to its minimum when threads stay idle.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rz::app {

class ThreadPool {
 public:
  ThreadPool(std::string name, std::size_t min_threads, std::size_t max_threads);
  ~ThreadPool();  // waits for queued and running jobs
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues a job. A job that throws is caught and dropped (the caller's wrapper reports it).
  void submit(std::function<void()> job);

 private:
  void worker();

  std::string name_;
  std::size_t min_threads_;
  std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable all_done_;
  std::deque<std::function<void()>> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace rz::app
