// Ctrl-C (and, where there is one, a polite kill) asks a render to stop: the
// signal only raises a flag, frames in flight are dropped before they replace
// any file, and the program leaves with the status shells expect (130).
#pragma once

#include <atomic>

namespace qz::cli {

inline constexpr int kInterruptedStatus = 130;

// The flag the handler raises; tests may raise it themselves.
std::atomic<bool>& interruptRequested();

// Installs the handler; call once, early in main.
void stopOnInterrupt();

}  // namespace qz::cli
