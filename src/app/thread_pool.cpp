#include "app/thread_pool.h"

#include <chrono>
#include <system_error>

namespace rz::app {

namespace {
constexpr auto IDLE_EXIT_AFTER = std::chrono::seconds(10);
}

ThreadPool::ThreadPool(std::string name, std::size_t min_threads, std::size_t max_threads)
    : name_(std::move(name)), min_threads_(min_threads), max_threads_(max_threads) {}

ThreadPool::~ThreadPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  all_done_.wait(lock, [&] { return threads_ == 0; });
}

void ThreadPool::submit(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(job));
  if (idle_ < queue_.size() && threads_ < max_threads_) {
    ++threads_;
    try {
      std::thread([this] { worker(); }).detach();
      return;
    } catch (const std::system_error&) {
      // No thread to spare: the job waits for one of the running workers.
      --threads_;
    }
  }
  wake_.notify_one();
}

void ThreadPool::worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      if (stopping_) break;
      ++idle_;
      bool woke = wake_.wait_for(lock, IDLE_EXIT_AFTER, [&] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (!woke && threads_ > min_threads_) break;
      continue;
    }
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (...) {
    }
    job = nullptr;
    lock.lock();
  }
  --threads_;
  if (threads_ == 0) all_done_.notify_all();
}

}  // namespace rz::app
