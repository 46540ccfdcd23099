#include "host/blur/helper_threads.h"

#include <algorithm>
#include <chrono>

#include "frame/processors.h"

#if defined(_WIN32)
#include "frame/windows_system.h"
#endif

namespace qz::host {

int usableProcessors() { return platform::usableProcessors(); }

namespace {

// Long enough for the next blur of a frame to come, short enough not to keep
// a processor from others for long.
constexpr std::chrono::microseconds kLooking{100};

template <class Ready>
bool lookFor(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + kLooking;
  for (int i = 1; !ready(); ++i) {
    if (i % 64 == 0 && std::chrono::steady_clock::now() > until) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  return true;
}

#if defined(_WIN32)
// Windows has its own calls for sleeping on a word (the standard library's
// sleep there on a lock and condition). They are looked up rather than
// linked, so that the programs need no library beyond the system's own; a
// system without them sleeps the standard library's way.
struct AddressWaits {
  using Wait = BOOL(WINAPI*)(volatile VOID*, PVOID, SIZE_T, DWORD);
  using Wake = VOID(WINAPI*)(PVOID);
  Wait wait = nullptr;
  Wake wake = nullptr;
};
const AddressWaits& addressWaits() {
  static const AddressWaits found = [] {
    AddressWaits w;
    if (const HMODULE system = GetModuleHandleW(L"kernelbase.dll")) {
      w.wait = reinterpret_cast<AddressWaits::Wait>(reinterpret_cast<void*>(GetProcAddress(system, "WaitOnAddress")));
      w.wake = reinterpret_cast<AddressWaits::Wake>(reinterpret_cast<void*>(GetProcAddress(system, "WakeByAddressAll")));
    }
    return w.wait && w.wake ? w : AddressWaits{};
  }();
  return found;
}
#endif

// Sleeps while `word` holds `value`; may wake early.
template <class T>
void sleepWhile(const std::atomic<T>& word, T value) {
#if defined(_WIN32)
  if (const AddressWaits& w = addressWaits(); w.wait) {
    w.wait(const_cast<std::atomic<T>*>(&word), &value, sizeof value, INFINITE);
    return;
  }
#endif
  word.wait(value, std::memory_order_acquire);
}
template <class T>
void wakeAll(std::atomic<T>& word) {
#if defined(_WIN32)
  if (const AddressWaits& w = addressWaits(); w.wake) {
    w.wake(&word);
    return;
  }
#endif
  word.notify_all();
}

// A run of more tasks than the ticket counts is done by its caller alone.
constexpr int kMostTasks = 0xFFFF;

std::uint64_t ticketOf(std::uint32_t generation, int count, int next) {
  return std::uint64_t{generation} << 32 | std::uint64_t(count) << 16 | std::uint64_t(next);
}
std::uint32_t generationOf(std::uint64_t t) { return static_cast<std::uint32_t>(t >> 32); }
int countOf(std::uint64_t t) { return static_cast<int>((t >> 16) & 0xFFFF); }
int nextOf(std::uint64_t t) { return static_cast<int>(t & 0xFFFF); }

}  // namespace

HelperThreads::~HelperThreads() {
  stop_.store(true, std::memory_order_release);
  // A new number with no tasks wakes every sleeper, which then sees the stop.
  ticket_.fetch_add(std::uint64_t{1} << 32, std::memory_order_acq_rel);
  wakeAll(ticket_);
  for (std::thread& t : threads_) t.join();
}

int HelperThreads::started() const {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int>(threads_.size());
}

void HelperThreads::run(int count, TaskFn fn, void* task) {
  if (count <= 0) return;
  std::unique_lock<std::mutex> serving(runner_, std::try_to_lock);
  if (count == 1 || count > kMostTasks || limit_ == 0 || !serving.owns_lock()) {
    for (int i = 0; i < count; ++i) fn(task, i);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    startHelpers(count - 1);
  }
  fn_ = fn, task_ = task;
  done_.store(0, std::memory_order_relaxed);
  const std::uint32_t generation = generationOf(ticket_.load(std::memory_order_relaxed)) + 1;
  ticket_.store(ticketOf(generation, count, 0), std::memory_order_release);
  wakeAll(ticket_);
  work(generation);
  const auto allDone = [&] { return done_.load(std::memory_order_acquire) == count; };
  if (lookFor(allDone)) return;
  for (int done = done_.load(std::memory_order_acquire); done != count; done = done_.load(std::memory_order_acquire))
    sleepWhile(done_, done);
}

void HelperThreads::startHelpers(int wanted) {
  const std::size_t target = static_cast<std::size_t>(wanted < limit_ ? wanted : limit_);
  const std::uint32_t seen = generationOf(ticket_.load(std::memory_order_relaxed));
  while (threads_.size() < target) {
    try {
      // Started before this run is announced, it takes part in it.
      threads_.emplace_back([this, seen] { helperMain(seen); });
    } catch (...) {
      return;  // the threads there are, or the caller alone, do the work
    }
  }
}

void HelperThreads::work(std::uint32_t generation) {
  for (;;) {
    std::uint64_t t = ticket_.load(std::memory_order_acquire);
    do {
      if (generationOf(t) != generation || nextOf(t) >= countOf(t)) return;
    } while (!ticket_.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel, std::memory_order_acquire));
    // The run cannot end before this task has, so fn_ and task_ are still its.
    fn_(task_, nextOf(t));
    if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == countOf(t)) wakeAll(done_);
  }
}

void HelperThreads::helperMain(std::uint32_t seen) {
  for (;;) {
    std::uint64_t t = ticket_.load(std::memory_order_acquire);
    if (generationOf(t) == seen &&
        !lookFor([&] { return generationOf(t = ticket_.load(std::memory_order_acquire)) != seen; })) {
      while (generationOf(t) == seen) {
        sleepWhile(ticket_, t);
        t = ticket_.load(std::memory_order_acquire);
      }
    }
    if (stop_.load(std::memory_order_acquire)) return;
    seen = generationOf(t);
    work(seen);
  }
}

}  // namespace qz::host
