// The faults tests plan: the k-th use of a service fails.
#pragma once

#include <array>
#include <atomic>

#include "host/calls.h"

namespace qz::host {

// Makes the k-th use (1-based, counted from when the plan is set) of a service fail.
// Uses are counted over every command of the instance, those running at once
// too: exactly one use is the k-th. Plans are made between commands.
class FaultPlan {
 public:
  void failOn(Service s, int k) {
    used_[static_cast<int>(s)].store(0, std::memory_order_relaxed);
    failAt_[static_cast<int>(s)].store(k, std::memory_order_relaxed);
  }
  void clear() {
    for (auto& f : failAt_) f.store(0, std::memory_order_relaxed);
    for (auto& u : used_) u.store(0, std::memory_order_relaxed);
  }
  // Counts one use; true when this use must fail. Uses of a service with no
  // plan are not counted, as planning one starts the count afresh.
  bool fails(Service s) {
    const int i = static_cast<int>(s);
    const int at = failAt_[i].load(std::memory_order_relaxed);
    if (at <= 0) return false;
    return used_[i].fetch_add(1, std::memory_order_relaxed) + 1 == at;
  }

 private:
  std::array<std::atomic<int>, static_cast<int>(Service::Count)> failAt_{};
  std::array<std::atomic<int>, static_cast<int>(Service::Count)> used_{};
};

}  // namespace qz::host
