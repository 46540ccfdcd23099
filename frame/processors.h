// How many processors this process may run on, and how a piece of work that
// splits itself over them shares them with others of its kind running at the
// same time. The plug-ins' worker pool and the host's helper threads both
// count and share through here.
#pragma once

#include <atomic>

#if defined(_WIN32)
#include "frame/windows_system.h"
#else
#include <sched.h>
#include <unistd.h>
#endif

namespace qz::platform {

// The processors this process may run on: fewer than the machine has where an
// affinity mask says so (taskset, a container, a render farm's task given a
// few cores), so that work is not cut for cores that are not ours. Asked anew
// on every call; at least 1.
inline int usableProcessors() noexcept {
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  // A process whose threads span several processor groups gets no mask: it
  // may then run on all of them.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return __builtin_popcountll(static_cast<unsigned long long>(process));
  const DWORD all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return all > 0 ? static_cast<int>(all) : 1;
#else
#if defined(__linux__)
  cpu_set_t mask;
  CPU_ZERO(&mask);
  // Fails only on a machine with more processors than the set holds.
  if (sched_getaffinity(0, sizeof mask, &mask) == 0 && CPU_COUNT(&mask) > 0) return CPU_COUNT(&mask);
#endif
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
#endif
}

// One piece of work's part of `processors` while it runs: it counts itself in
// `inFlight` (the work of its kind under way in this process) for as long as
// it lives, and its share is max(1, ceil(processors / n)), n the number under
// way (at least `alongside`) when the share is first asked for, after which it
// stays fixed. So N pieces at once start about as many threads as one alone
// would, not N times as many; alone one takes them all. Work that knows early
// it will need processors claims its share early and asks late, so that
// others arriving meanwhile are counted. The count is each binary's own: every
// plug-in library has its copy of this code, so its renders share among
// themselves.
class ProcessorShare {
 public:
  ProcessorShare(std::atomic<int>& inFlight, int processors) noexcept
      : inFlight_(inFlight), processors_(processors > 1 ? processors : 1) {
    inFlight_.fetch_add(1, std::memory_order_relaxed);
  }
  ~ProcessorShare() { inFlight_.fetch_sub(1, std::memory_order_relaxed); }
  ProcessorShare(const ProcessorShare&) = delete;
  ProcessorShare& operator=(const ProcessorShare&) = delete;

  int count(int alongside = 1) noexcept {
    if (count_ == 0) {
      const int running = inFlight_.load(std::memory_order_relaxed);
      const int n = running > alongside ? running : alongside;
      count_ = (processors_ + n - 1) / n;
    }
    return count_;
  }

 private:
  std::atomic<int>& inFlight_;
  int processors_;
  int count_ = 0;  // 0 until asked for
};

}  // namespace qz::platform
