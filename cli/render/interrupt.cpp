#include "cli/render/interrupt.h"

#include <csignal>

namespace qz::cli {
namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler may only touch a lock-free flag");

void onInterrupt(int signal) {
  requested.store(true);
  // The C library resets the handler on some systems; ask again for the next one.
  std::signal(signal, onInterrupt);
}

}  // namespace

std::atomic<bool>& interruptRequested() { return requested; }

void stopOnInterrupt() {
  // On Windows the C library runs this for console Ctrl-C and Ctrl-Break too.
  std::signal(SIGINT, onInterrupt);
#ifdef SIGTERM
  std::signal(SIGTERM, onInterrupt);
#endif
}

}  // namespace qz::cli
