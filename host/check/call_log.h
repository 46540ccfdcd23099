// What the checks record of a plug-in's calls: every call counted, each with
// its arguments where records are kept, and the time spent in the services
// that do pixel or memory work where times are kept.
//
// Each command in flight logs into a log of its own, merged into its
// instance's log when the command ends, so that renders running at once never
// share one. The counts are 64-bit: the sampler is called once per pixel, and
// a long-lived instance passes 2^31 pixels in minutes.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/calls.h"

namespace qz::host {

class CallLog {
 public:
  void add(const Call& c) {
    ++counts_[static_cast<int>(c.service)];
    if (detailed_) calls_.push_back(c);
  }
  bool detailed() const { return detailed_; }
  const std::vector<Call>& calls() const { return calls_; }
  std::int64_t count(Service s) const { return counts_[static_cast<int>(s)]; }
  std::vector<Call> of(Service s) const;
  void clear() {
    calls_.clear();
    counts_.fill(0);
  }
  // Adds what another log holds: its records after this one's, its counts and
  // times to these.
  void merge(const CallLog& other);
  // Counting stays on; the per-call records are kept once asked for, as a
  // whole picture's calls would fill the memory.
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
  std::array<std::int64_t, static_cast<int>(Service::Count)> counts_{};
  std::array<std::chrono::nanoseconds, static_cast<int>(Service::Count)> time_{};
  bool detailed_ = false;
  bool timed_ = false;
};

}  // namespace qz::host
