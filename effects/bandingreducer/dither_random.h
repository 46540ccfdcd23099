// The random numbers of the dither: Marsaglia's xorshift128, one shared state
// per pixel depth that runs on for as long as the plug-in stays loaded.
//
// Workers never draw from the shared state pixel by pixel: each takes one seed
// from it under a lock, the first time it needs a number in a launch, and runs
// a generator of its own from that seed. So the shared sequence still moves on
// from frame to frame and no two threads ever touch one state at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace qz::bandingreducer {

struct XorShift128 {
  std::uint32_t x, y, z, w;
  std::uint32_t next() {
    const std::uint32_t q = x ^ (x << 11);
    x = y, y = z, z = w;
    w = w ^ (w >> 19) ^ q ^ (q >> 8);
    return w;
  }
};

inline constexpr XorShift128 kXorShiftStart{123456789u, 362436069u, 521288629u, 88675123u};

// The shared state of one depth (Bits = 8, 16 or 32).
template <int Bits>
struct SharedGenerator {
  static inline XorShift128 state = kXorShiftStart;
  static inline std::atomic_flag busy;  // clear from the start

  static std::uint32_t drawSeed() noexcept {
    while (busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    const std::uint32_t seed = state.next();
    busy.clear(std::memory_order_release);
    return seed;
  }
};

// Spreads one 32-bit seed over the four words (never all zero, the one state
// xorshift cannot leave).
inline XorShift128 seededGenerator(std::uint32_t seed) {
  auto mix = [](std::uint32_t v) {
    v = (v ^ (v >> 16)) * 0x85EBCA6Bu;
    v = (v ^ (v >> 13)) * 0xC2B2AE35u;
    return v ^ (v >> 16);
  };
  XorShift128 g{mix(seed), mix(seed + 0x9E3779B9u), mix(seed + 0x3C6EF372u), mix(seed + 0xDAA66D2Bu)};
  if ((g.x | g.y | g.z | g.w) == 0) g = kXorShiftStart;
  return g;
}

// One worker's generator: seeded from the shared state of its depth on first use.
template <int Bits>
class WorkerGenerator {
 public:
  std::uint32_t next() {
    if (!seeded_) {
      own_ = seededGenerator(SharedGenerator<Bits>::drawSeed());
      seeded_ = true;
    }
    return own_.next();
  }

 private:
  XorShift128 own_{};
  bool seeded_ = false;
};

}  // namespace qz::bandingreducer
