// What the host tells whoever watches an instance's commands, and the one
// thing it asks of them: whether a call fails. The checks (check/) attach to
// an instance this way: the call log, the fault plan, the boundary checks.
// Without a watch the host runs the same and spends nothing on any of them;
// with one every service call reaches it, the per-pixel sampler's too, which
// suits tests and measurements, not production renders.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "host/calls.h"
#include "host/guarded.h"

namespace qz::host {

class EffectInstance;

// The watch of one command in flight (a smart render is one, from its
// pre-render to the disposal of its pre-render data), told on the thread that
// runs it. Commands of one instance may run at once, each with its own.
class CallWatch {
 public:
  virtual ~CallWatch() = default;
  // A service was called, with these arguments.
  virtual void called(const Call& call) = 0;
  // Whether this use of the service fails; the host then fails it as the
  // service itself would.
  virtual bool fails(Service s) = 0;
  // Whether the time spent in the services that do pixel or memory work is
  // wanted (spent()).
  virtual bool timesServices() const = 0;
  virtual void spent(Service s, std::chrono::nanoseconds t) = 0;
  // Where the watch checks records (Watch::checksRecords): a record handed to
  // the plug-in for one entry call, of which it may write `writable` only.
  virtual void handedOver(const std::string& name, const void* at, std::size_t size, Writable writable) = 0;
  // The plug-in returned from the entry point: what was handed over for the
  // entry call is looked at, then forgotten.
  virtual void returned() = 0;
  // The command has ended; the watch is told nothing more.
  virtual void ended() = 0;
};

// The watch of one instance (EffectInstance::setWatch).
class Watch {
 public:
  virtual ~Watch() = default;
  // A command of the instance starts on the calling thread.
  virtual std::unique_ptr<CallWatch> commandStarts() = 0;
  // Whether the records handed to the plug-in go to CallWatch::handedOver,
  // and the fields of them that no plug-in should read hold poison
  // (guarded.h) instead of zero.
  virtual bool checksRecords() const = 0;
};

// Instances made from now on are watched by what `make` gives each, or by
// nothing where it is empty, as in a program (check/ sets it for tests:
// host/testing.h).
using WatchMaker = std::function<std::shared_ptr<Watch>(EffectInstance&)>;
void watchNewInstances(WatchMaker make);

// The three parts of a guarded record, handed over in order.
template <class T>
void handOver(CallWatch& watch, const std::string& name, const Guarded<T>& block, Writable writable = {}) {
  watch.handedOver(name + " (guard before)", block.before, Guarded<T>::kGuard, {});
  watch.handedOver(name, &block.value, sizeof(T), std::move(writable));
  watch.handedOver(name + " (guard after)", block.after, Guarded<T>::kGuard, {});
}

// Tells a watch that wants times the time of one service call.
class ServiceTimer {
 public:
  ServiceTimer(CallWatch* watch, Service s) : watch_(watch && watch->timesServices() ? watch : nullptr), service_(s) {
    if (watch_) start_ = std::chrono::steady_clock::now();
  }
  ~ServiceTimer() {
    if (watch_) watch_->spent(service_, std::chrono::steady_clock::now() - start_);
  }
  ServiceTimer(const ServiceTimer&) = delete;
  ServiceTimer& operator=(const ServiceTimer&) = delete;

 private:
  CallWatch* watch_;
  Service service_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace qz::host
