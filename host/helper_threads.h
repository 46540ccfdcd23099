// Threads the host keeps between calls to share out pixel work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace qz::host {

// Runs tasks 0..count-1 on the calling thread and up to `helpers` threads of
// its own, started on first need and kept until the object ends: starting and
// joining threads for every blur costs more than a small blur itself on some
// systems. A thread that cannot be started leaves its share to the others; a
// second caller while one run is under way does its tasks alone.
// The processors this process may run on: fewer than the machine has where an
// affinity mask says so (taskset, a container, a render farm's task given a
// few cores), so that work is not cut for cores that are not ours. At least 1.
int usableProcessors();

class HelperThreads {
 public:
  explicit HelperThreads(int helpers) : limit_(helpers > 0 ? helpers : 0) {}
  ~HelperThreads();
  HelperThreads(const HelperThreads&) = delete;
  HelperThreads& operator=(const HelperThreads&) = delete;

  // `task(i)` must not throw. Returns when every task has ended.
  template <class Task>
  void run(int count, Task& task) {
    run(
        count, [](void* t, int i) noexcept { (*static_cast<Task*>(t))(i); }, &task);
  }
  int started() const;

 private:
  using TaskFn = void (*)(void*, int) noexcept;
  void run(int count, TaskFn fn, void* task);
  void startHelpers(int wanted);  // under lock_
  void helperMain(unsigned long seen);
  // Takes and runs tasks of the current run until none is left.
  void work(std::unique_lock<std::mutex>& lock);

  const int limit_;
  std::mutex runner_;  // held by the thread whose run the helpers serve
  mutable std::mutex lock_;
  std::condition_variable wake_, finished_;
  std::vector<std::thread> threads_;
  TaskFn fn_ = nullptr;
  void* task_ = nullptr;
  int count_ = 0, next_ = 0, done_ = 0;
  unsigned long generation_ = 0;
  bool stop_ = false;
};

}  // namespace qz::host
