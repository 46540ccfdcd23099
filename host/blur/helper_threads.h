// Threads the host keeps between calls to share out pixel work.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace qz::host {

// The processors this process may run on: fewer than the machine has where an
// affinity mask says so (taskset, a container, a render farm's task given a
// few cores), so that work is not cut for cores that are not ours. At least 1.
int usableProcessors();

// Runs tasks 0..count-1 on the calling thread and up to `helpers` threads of
// its own, started on first need and kept until the object ends: starting and
// joining threads for every blur costs more than a small blur itself on some
// systems. A thread that cannot be started leaves its share to the others; a
// second caller while one run is under way does its tasks alone.
// Tasks are handed out without a lock, and between runs a thread looks for
// the next one for a while before it sleeps: blurs come in quick succession
// (an effect's passes, the areas of a frame). Threads sleep on the words they
// wait for, not on a lock and condition: some systems take longer to wake a
// thread from those than a blur takes, and the caller would do every task
// itself.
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
  void helperMain(std::uint32_t seen);
  // Takes and runs tasks of the run numbered `generation` until none is left.
  void work(std::uint32_t generation);

  const int limit_;
  std::mutex runner_;  // held by the thread whose run the helpers serve
  mutable std::mutex lock_;  // over threads_
  std::vector<std::thread> threads_;
  // The run under way, written before its ticket is.
  TaskFn fn_ = nullptr;
  void* task_ = nullptr;
  // The run's number (32 bits), its task count (16) and its next task (16),
  // one word, so that a task is taken by one compare-and-swap that also
  // tells whether the run is still the one the taker looked at.
  std::atomic<std::uint64_t> ticket_{0};
  std::atomic<int> done_{0};
  std::atomic<bool> stop_{false};
};

}  // namespace qz::host
