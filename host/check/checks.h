// The checks tests and measurements attach to an instance as its watch
// (host/watch.h): the log of its calls, the faults planned for it, and the
// boundary checks with what they found. A program attaches none.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/check/call_log.h"
#include "host/check/fault_plan.h"
#include "host/host.h"

namespace qz::host {

class Checks : public Watch, public std::enable_shared_from_this<Checks> {
 public:
  explicit Checks(EffectInstance& effect, bool boundaryChecks = false);

  // The calls of the commands that have ended. Read and changed between
  // commands.
  CallLog& log() { return log_; }
  const CallLog& log() const { return log_; }
  FaultPlan& faults() { return faults_; }

  // With boundary checks on, the fields of the host's records that no plug-in
  // should read hold poison (pointers that fault when followed), and after
  // each command the checks note every record, guard or pixel row the
  // plug-in wrote where it may not. Switched between commands.
  void setBoundaryChecks(bool on);
  const std::vector<std::string>& boundaryFaults() const { return boundaryFaults_; }

  std::unique_ptr<CallWatch> commandStarts() override;
  bool checksRecords() const override { return boundaryChecks_; }

 private:
  class Command;
  EffectInstance& effect_;
  bool boundaryChecks_;
  FaultPlan faults_;  // counts its uses itself, safely from any thread
  // Over what the commands merge in as they end.
  mutable std::mutex lock_;
  CallLog log_;
  std::vector<std::string> boundaryFaults_;
};

// The checks attached to the instance; where it has none, attached now with
// the boundary checks off (between commands).
Checks& attachChecks(EffectInstance& effect);
// The checks attached to the instance; throws std::logic_error where none are.
Checks& checksOf(EffectInstance& effect);
const Checks& checksOf(const EffectInstance& effect);

// The parts of an instance's checks, found from the instance itself:
// callLog(*effect).count(Service::Sample).
inline CallLog& callLog(EffectInstance& effect) { return checksOf(effect).log(); }
inline const CallLog& callLog(const EffectInstance& effect) { return checksOf(effect).log(); }
inline FaultPlan& faultPlan(EffectInstance& effect) { return checksOf(effect).faults(); }
inline const std::vector<std::string>& boundaryFaults(const EffectInstance& effect) {
  return checksOf(effect).boundaryFaults();
}

}  // namespace qz::host
