// What the host records of a plug-in's calls, and the faults tests can plan.
#pragma once

#include <array>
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
  }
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

 private:
  std::vector<Call> calls_;
  std::array<int, static_cast<int>(Service::Count)> counts_{};
  std::array<std::chrono::nanoseconds, static_cast<int>(Service::Count)> time_{};
  bool detailed_ = true;
  bool timed_ = false;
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
class FaultPlan {
 public:
  void failOn(Service s, int k) { failAt_[static_cast<int>(s)] = k, used_[static_cast<int>(s)] = 0; }
  void clear() {
    failAt_.fill(0);
    used_.fill(0);
  }
  // Whether some use of `s` is planned to fail; uses of a service with no plan
  // need not be counted, as planning one starts the count afresh.
  bool armed(Service s) const { return failAt_[static_cast<int>(s)] > 0; }
  // Counts one use; true when this use must fail.
  bool use(Service s) {
    const int i = static_cast<int>(s);
    ++used_[i];
    return failAt_[i] > 0 && used_[i] == failAt_[i];
  }

 private:
  std::array<int, static_cast<int>(Service::Count)> failAt_{};
  std::array<int, static_cast<int>(Service::Count)> used_{};
};

}  // namespace qz::host
