// How the renders of one loaded library take turns: at once where the plug-in
// allows it, one at a time where it does not, counted either way.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "host/host.h"

namespace qz::host {

class RenderTurn;

// Shared by every Plugin that loaded the same library (found by its entry
// point): two loads of one file run the same code and the same statics.
struct RenderGate {
  std::mutex turn;  // held through a render of a plug-in whose renders must not overlap
  std::mutex lock;  // over what follows
  std::vector<RenderTurn*> under;  // the renders under way
  int most = 0;
};

std::shared_ptr<RenderGate> renderGateOf(PF_EntryPointFunc entry);

// The renders under way in the host, of every plug-in: the work the host's
// own helpers (the fast blur) share the processors with.
int rendersUnderWay();

// One render's turn, for as long as it lives: waits until the render may run,
// then counts it as under way.
class RenderTurn {
 public:
  explicit RenderTurn(const Plugin& plugin);
  ~RenderTurn();
  RenderTurn(const RenderTurn&) = delete;
  RenderTurn& operator=(const RenderTurn&) = delete;

  // The most renders of the library that were under way at once while this
  // one was, itself included.
  int mostAtOnce() const;

 private:
  RenderGate& gate_;
  std::unique_lock<std::mutex> turn_;
  int most_ = 0;  // under the gate's lock
};

}  // namespace qz::host
