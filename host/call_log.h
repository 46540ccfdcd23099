// What the host records of a plug-in's calls, and the faults tests can plan.
#pragma once

#include <array>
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
  const std::vector<Call>& calls() const { return calls_; }
  int count(Service s) const { return counts_[static_cast<int>(s)]; }
  std::vector<Call> of(Service s) const;
  void clear() {
    calls_.clear();
    counts_.fill(0);
  }
  // Counting stays on; the per-call records can be switched off for long renders.
  void setDetailed(bool on) { detailed_ = on; }

 private:
  std::vector<Call> calls_;
  std::array<int, static_cast<int>(Service::Count)> counts_{};
  bool detailed_ = true;
};

// Makes the k-th use (1-based, counted from when the plan is set) of a service fail.
class FaultPlan {
 public:
  void failOn(Service s, int k) { failAt_[static_cast<int>(s)] = k, used_[static_cast<int>(s)] = 0; }
  void clear() {
    failAt_.fill(0);
    used_.fill(0);
  }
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
