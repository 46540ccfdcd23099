/*
 * Names the services and does the slower work on a call log: totalling times, folding one
 * command's log into another and picking out one service's records.
 */
#include "host/call_log.h"

namespace qz::host {

const char* serviceName(Service s) {
  static const char* const names[] = {
      "AcquireSuite",     "ReleaseSuite",       "AddParam",        "CheckoutParam", "CheckoutLayer",
      "CheckoutLayerPixels", "CheckoutOutput",  "CheckinLayerPixels", "NewHandle",  "LockHandle",
      "UnlockHandle",     "DisposeHandle",      "GetPixelFormat",  "ColorFromDef",  "Sample",
      "RegisterWithAEGP", "AEGP_New",           "AEGP_FillOutPFEffectWorld", "AEGP_FastBlur", "AEGP_Dispose",
      "Copy",             "Sprintf",            "Strcpy",          "Unexpected"};
  // This catches a missing or extra name but not a swapped pair: the order must follow Service, so
  // Sample, value 14, reads names[14].
  static_assert(sizeof names / sizeof names[0] == static_cast<int>(Service::Count));
  const int i = static_cast<int>(s);
  return i >= 0 && i < static_cast<int>(Service::Count) ? names[i] : "?";
}

std::chrono::nanoseconds CallLog::hostTime() const {
  std::chrono::nanoseconds sum{};
  for (const auto& t : time_) sum += t;
  return sum;
}

void CallLog::merge(const CallLog& other) {
  calls_.insert(calls_.end(), other.calls_.begin(), other.calls_.end());
  for (std::size_t i = 0; i < counts_.size(); ++i) counts_[i] += other.counts_[i];
  for (std::size_t i = 0; i < time_.size(); ++i) time_[i] += other.time_[i];
  // Counts and times add up, but this one is a maximum: merging 4 into 2 gives 4, not 6.
  noteRendersAtOnce(other.mostRendersAtOnce_);
}

std::vector<Call> CallLog::of(Service s) const {
  std::vector<Call> out;
  for (const auto& c : calls_)
    if (c.service == s) out.push_back(c);
  return out;
}

}  // namespace qz::host
