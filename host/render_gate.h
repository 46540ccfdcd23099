// How the renders of one loaded library take turns: at once where the plug-in
// allows it, one at a time where it does not, counted either way.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "host/host.h"

namespace qz::host {

// Shared by every Plugin that loaded the same library (found by its entry
// point): two loads of one file run the same code and the same statics.
struct RenderGate {
  std::mutex turn;  // held through a render of a plug-in whose renders must not overlap
  std::atomic<int> inFlight{0};
  std::atomic<int> most{0};
};

std::shared_ptr<RenderGate> renderGateOf(PF_EntryPointFunc entry);

// One render's turn, for as long as it lives: waits until the render may run,
// then counts it as under way.
class RenderTurn {
 public:
  explicit RenderTurn(const Plugin& plugin);
  ~RenderTurn();
  RenderTurn(const RenderTurn&) = delete;
  RenderTurn& operator=(const RenderTurn&) = delete;

  // Renders of the library under way as this one started, itself included.
  int atOnce() const { return atOnce_; }

 private:
  RenderGate& gate_;
  std::unique_lock<std::mutex> turn_;
  int atOnce_;
};

}  // namespace qz::host
