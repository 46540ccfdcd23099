/*
 * Shares the tasks of one run between the calling thread and helpers that sleep on wake_ between
 * runs. lock_ guards the run's fields and is let go while a task runs. runner_ is held for a whole
 * run, so those fields describe one run at a time.
 */
#include "host/helper_threads.h"

#include <algorithm>

#if defined(__linux__)
#include <sched.h>
#endif

namespace qz::host {

int usableProcessors() {
#if defined(__linux__)
  cpu_set_t mask;
  CPU_ZERO(&mask);
  // The call fails where the machine has more processors than cpu_set_t can hold; the general
  // count below then serves.
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) return std::max(1, CPU_COUNT(&mask));
#endif
  // hardware_concurrency() may return 0 when it cannot tell.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

HelperThreads::~HelperThreads() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set under lock_, so a helper about to sleep cannot miss it.
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

int HelperThreads::started() const {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int>(threads_.size());
}

void HelperThreads::run(int count, TaskFn fn, void* task) {
  if (count <= 0) return;
  std::unique_lock<std::mutex> serving(runner_, std::try_to_lock);
  if (count == 1 || limit_ == 0 || !serving.owns_lock()) {
    for (int i = 0; i < count; ++i) fn(task, i);
    return;
  }
  std::unique_lock<std::mutex> lock(lock_);
  startHelpers(count - 1);
  fn_ = fn, task_ = task;
  count_ = count, next_ = 0, done_ = 0;
  ++generation_;
  lock.unlock();
  wake_.notify_all();
  lock.lock();
  work(lock);
  // Waits for tasks ended, not merely taken: a helper may still be using the caller's task object.
  finished_.wait(lock, [this] { return done_ == count_; });
  fn_ = nullptr, task_ = nullptr;
}

void HelperThreads::startHelpers(int wanted) {
  const std::size_t target = static_cast<std::size_t>(wanted < limit_ ? wanted : limit_);
  while (threads_.size() < target) {
    try {
      // Started before this run is announced, it takes part in it.
      threads_.emplace_back([this, seen = generation_] { helperMain(seen); });
    } catch (...) {
      return;  // the threads there are, or the caller alone, do the work
    }
  }
}

void HelperThreads::work(std::unique_lock<std::mutex>& lock) {
  // A helper that wakes late finds next_ at count_ and goes back to sleep.
  while (next_ < count_) {
    const int i = next_++;
    lock.unlock();
    fn_(task_, i);
    lock.lock();
    if (++done_ == count_) finished_.notify_all();
  }
}

void HelperThreads::helperMain(unsigned long seen) {
  std::unique_lock<std::mutex> lock(lock_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    work(lock);
  }
}

}  // namespace qz::host
