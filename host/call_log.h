// What the host records of a plug-in's calls, and the faults tests can plan.
//
// Each command in flight logs into a log of its own, merged into its
// instance's log when the command ends, so that renders running at once never
// share one and the per-pixel count stays a plain increment.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::host {

enum class Service : int {
  AcquireSuite,
  ReleaseSuite,
  AddParam,
  CheckoutParam,
  CheckoutLayer,
  CheckoutLayerPixels,
  CheckoutOutput,
  CheckinLayerPixels,
  NewHandle,
  LockHandle,
  UnlockHandle,
  DisposeHandle,
  GetPixelFormat,
  ColorFromDef,
  Sample,
  RegisterWithAEGP,
  AegpNew,
  AegpFillOut,
  AegpFastBlur,
  AegpDispose,
  Copy,
  Sprintf,
  Strcpy,
  Unexpected,  // an entry of a host table that no plug-in should call
  Count
};

const char* serviceName(Service s);

struct Call {
  Call() = default;
  explicit Call(Service s) : service(s) {}
  Service service{};
  std::string suite;  // suite name for AcquireSuite and ReleaseSuite
  std::string what;   // "unexpected call of NAME" for Unexpected
  int version = 0;    // suite version
  int index = 0;      // parameter index, check-out id
  int width = 0, height = 0, worldType = 0;  // AEGP_New
  double radius = 0;  // AEGP_FastBlur
  int quality = 0;
  int mode = 0;
  std::int32_t x = 0, y = 0;  // sample point, 16.16
};

class CallLog {
 public:
  void add(const Call& c) {
    ++counts_[static_cast<int>(c.service)];
    if (detailed_) calls_.push_back(c);
  }
  // Counts a call without building its record, for services called per pixel:
  // a record is only kept when detailed.
  void tally(Service s) { ++counts_[static_cast<int>(s)]; }
  bool detailed() const { return detailed_; }
  const std::vector<Call>& calls() const { return calls_; }
  int count(Service s) const { return counts_[static_cast<int>(s)]; }
  std::vector<Call> of(Service s) const;
  void clear() {
    calls_.clear();
    counts_.fill(0);
    mostRendersAtOnce_ = 0;
  }
  // Adds what another log holds: its records after this one's, its counts and
  // times to these.
  void merge(const CallLog& other);
  // Counting stays on; the per-call records can be switched off for long renders.
  void setDetailed(bool on) { detailed_ = on; }

  // Time spent inside the host's services that do pixel or memory work, kept
  // only when asked: what a render costs beyond it is the plug-in's own work.
  void setTimed(bool on) { timed_ = on; }
  bool timed() const { return timed_; }
  void addTime(Service s, std::chrono::nanoseconds t) { time_[static_cast<int>(s)] += t; }
  std::chrono::nanoseconds time(Service s) const { return time_[static_cast<int>(s)]; }
  std::chrono::nanoseconds hostTime() const;
  void clearTimes() { time_.fill({}); }

  // Renders of the instance's plug-in that were under way at once (this
  // instance's and any other's), the most any of this log's renders saw:
  // 1 where the host took them one at a time.
  void noteRendersAtOnce(int n) { mostRendersAtOnce_ = std::max(mostRendersAtOnce_, n); }
  int mostRendersAtOnce() const { return mostRendersAtOnce_; }

 private:
  std::vector<Call> calls_;
  std::array<int, static_cast<int>(Service::Count)> counts_{};
  std::array<std::chrono::nanoseconds, static_cast<int>(Service::Count)> time_{};
  bool detailed_ = true;
  bool timed_ = false;
  int mostRendersAtOnce_ = 0;
};

// Adds the time of one service call to the log, when the log keeps times.
class ServiceTimer {
 public:
  ServiceTimer(CallLog& log, Service s) : log_(log.timed() ? &log : nullptr), service_(s) {
    if (log_) start_ = std::chrono::steady_clock::now();
  }
  ~ServiceTimer() {
    if (log_) log_->addTime(service_, std::chrono::steady_clock::now() - start_);
  }
  ServiceTimer(const ServiceTimer&) = delete;
  ServiceTimer& operator=(const ServiceTimer&) = delete;

 private:
  CallLog* log_;
  Service service_;
  std::chrono::steady_clock::time_point start_;
};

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
  // Whether some use of `s` is planned to fail; uses of a service with no plan
  // need not be counted, as planning one starts the count afresh.
  bool armed(Service s) const { return failAt_[static_cast<int>(s)].load(std::memory_order_relaxed) > 0; }
  // Counts one use; true when this use must fail.
  bool use(Service s) {
    const int i = static_cast<int>(s);
    const int n = used_[i].fetch_add(1, std::memory_order_relaxed) + 1;
    const int at = failAt_[i].load(std::memory_order_relaxed);
    return at > 0 && n == at;
  }

 private:
  std::array<std::atomic<int>, static_cast<int>(Service::Count)> failAt_{};
  std::array<std::atomic<int>, static_cast<int>(Service::Count)> used_{};
};

}  // namespace qz::host
