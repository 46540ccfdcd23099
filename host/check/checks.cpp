/*
 * Gives each command a log and a list of findings of its own and folds both into the instance's
 * Checks under its lock when the command ends. Attaching makes a Checks the watch of the instance,
 * and the look-ups find it again by casting that watch back. The fault plan is asked directly
 * rather than per command, because the k-th use is counted over all commands at once.
 */
#include "host/check/checks.h"

#include <stdexcept>
#include <utility>

#include "host/check/boundary.h"
#include "host/testing.h"

namespace qz::host {

// One command's part: a log of its own, merged when it ends, so that renders
// at once never share one.
class Checks::Command : public CallWatch {
 public:
  explicit Command(Checks& owner) : owner_(owner) {
    // Another command may be merging into the owner's log at this moment, so its settings are read
    // under the lock.
    const std::lock_guard hold(owner.lock_);
    log_.setDetailed(owner.log_.detailed());
    log_.setTimed(owner.log_.timed());
  }

  void called(const Call& call) override { log_.add(call); }
  bool fails(Service s) override { return owner_.faults_.fails(s); }
  bool timesServices() const override { return log_.timed(); }
  void spent(Service s, std::chrono::nanoseconds t) override { log_.addTime(s, t); }
  void handedOver(const std::string& name, const void* at, std::size_t size, Writable writable) override {
    records_.watch(name, at, size, std::move(writable));
  }
  // Findings pile up in found_ until ended(); the watched records are dropped, so the next check
  // sees only what was handed over since.
  void returned() override {
    records_.check(found_);
    records_.clear();
  }
  void ended() override {
    const std::lock_guard hold(owner_.lock_);
    owner_.log_.merge(log_);
    owner_.boundaryFaults_.insert(owner_.boundaryFaults_.end(), found_.begin(), found_.end());
  }

 private:
  Checks& owner_;
  CallLog log_;
  BoundaryWatch records_;
  std::vector<std::string> found_;
};

Checks::Checks(EffectInstance& effect, bool boundaryChecks) : effect_(effect), boundaryChecks_(boundaryChecks) {}

void Checks::setBoundaryChecks(bool on) {
  boundaryChecks_ = on;
  effect_.setWatch(shared_from_this());  // the out data poisoned or cleared to match
}

std::unique_ptr<CallWatch> Checks::commandStarts() { return std::make_unique<Command>(*this); }

namespace {

// Null both when nothing watches and when the watch is of another type.
Checks* attached(const EffectInstance& effect) { return dynamic_cast<Checks*>(effect.watch()); }

Checks& attachedOrThrow(const EffectInstance& effect) {
  if (Checks* checks = attached(effect)) return *checks;
  throw std::logic_error(effect.plugin().file().filename().string() + ": the instance has no checks attached");
}

}  // namespace

Checks& attachChecks(EffectInstance& effect) {
  if (Checks* checks = attached(effect)) return *checks;
  auto checks = std::make_shared<Checks>(effect);
  effect.setWatch(checks);
  return *checks;
}

Checks& checksOf(EffectInstance& effect) { return attachedOrThrow(effect); }
const Checks& checksOf(const EffectInstance& effect) { return attachedOrThrow(effect); }

namespace testing {

void checkEveryNewInstance(bool on, bool boundaryChecks) {
  if (!on) {
    watchNewInstances({});
    return;
  }
  // Captured by value: the function runs for later instances, after this call has returned.
  watchNewInstances([boundaryChecks](EffectInstance& effect) { return std::make_shared<Checks>(effect, boundaryChecks); });
}

}  // namespace testing
}  // namespace qz::host
