/*
 * Totals, merges and filters what the logs of single commands gathered.
 */
#include "host/check/call_log.h"

namespace qz::host {

std::chrono::nanoseconds CallLog::hostTime() const {
  std::chrono::nanoseconds sum{};
  // Times merged from renders that ran at once add up, so the sum can exceed the time that passed.
  for (const auto& t : time_) sum += t;
  return sum;
}

void CallLog::merge(const CallLog& other) {
  calls_.insert(calls_.end(), other.calls_.begin(), other.calls_.end());
  for (std::size_t i = 0; i < counts_.size(); ++i) counts_[i] += other.counts_[i];
  for (std::size_t i = 0; i < time_.size(); ++i) time_[i] += other.time_[i];
}

std::vector<Call> CallLog::of(Service s) const {
  std::vector<Call> out;
  for (const auto& c : calls_)
    if (c.service == s) out.push_back(c);
  return out;
}

}  // namespace qz::host
