// The operating system's part of the worker pool: how many processors it may
// use (processors.h), and starting and joining one thread. Nothing else in the
// plug-ins touches threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "frame/processors.h"

#if defined(_WIN32)
#include "frame/windows_system.h"
// Effect code that includes this header uses these words as names.
#undef near
#undef far
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace qz::platform {

// Lets a test steer the two answers this layer gives, in the program that
// includes this header (each plug-in has its own copy, which tests never reach).
// Set it before a launch and reset it afterwards (`threadTestHooks = {}`);
// launches on other threads may read it meanwhile.
struct ThreadTestHooks {
  std::atomic<int> processors{0};            // > 0: reported instead of the usable processors
  std::atomic<int> startsBeforeFailure{-1};  // >= 0: that many more starts succeed, then every start fails

  constexpr ThreadTestHooks() = default;
  ThreadTestHooks(const ThreadTestHooks& other) noexcept
      : processors(other.processors.load()), startsBeforeFailure(other.startsBeforeFailure.load()) {}
  ThreadTestHooks& operator=(const ThreadTestHooks& other) noexcept {
    processors = other.processors.load();
    startsBeforeFailure = other.startsBeforeFailure.load();
    return *this;
  }
  // Takes one start from the allowance; false when none is left.
  bool mayStart() noexcept {
    int left = startsBeforeFailure.load();
    while (left > 0 && !startsBeforeFailure.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0;
  }
};
inline constinit ThreadTestHooks threadTestHooks;

// The processors a launch shares out: the usable ones, unless a test says otherwise.
inline int processorsForWorkers() noexcept {
  const int steered = threadTestHooks.processors.load(std::memory_order_relaxed);
  return steered > 0 ? steered : usableProcessors();
}

using ThreadMain = void (*)(void* argument) noexcept;

// One thread with the default stack size. A started thread is joined at the
// latest when the object ends, so none can outlive the buffers it works on.
// The object is the thread's start record and must stay where it is.
class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() { join(); }

  // False when the system could not start the thread; main is then not run.
  bool start(ThreadMain main, void* argument) noexcept {
    if (running_) return false;
    if (!threadTestHooks.mayStart()) return false;
    main_ = main;
    argument_ = argument;
#if defined(_WIN32)
    handle_ = CreateThread(nullptr, 0, &Thread::trampoline, this, 0, &id_);
    running_ = handle_ != nullptr;
#else
    running_ = pthread_create(&id_, nullptr, &Thread::trampoline, this) == 0;
#endif
    return running_;
  }

  // Waits until the thread has ended and releases its handle.
  void join() noexcept {
    if (!running_) return;
#if defined(_WIN32)
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
#else
    pthread_join(id_, nullptr);
#endif
    running_ = false;
  }

  bool running() const noexcept { return running_; }

 private:
#if defined(_WIN32)
  static DWORD WINAPI trampoline(LPVOID self) {
    auto* t = static_cast<Thread*>(self);
    t->main_(t->argument_);
    return 0;
  }
  HANDLE handle_ = nullptr;
  DWORD id_ = 0;
#else
  static void* trampoline(void* self) {
    auto* t = static_cast<Thread*>(self);
    t->main_(t->argument_);
    return nullptr;
  }
  pthread_t id_{};
#endif
  ThreadMain main_ = nullptr;
  void* argument_ = nullptr;
  bool running_ = false;
};

}  // namespace qz::platform
