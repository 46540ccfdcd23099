// How the host lays out the records it hands a plug-in: each between guard
// bytes, so that a plug-in writing past the end of a record it has the wrong
// size for writes bytes a watch (watch.h) can look at, not the next record.
//
// The real host gives a plug-in pointers into its own memory. A plug-in that
// writes a field it does not own, or past the end of a record, corrupts that
// host silently; here the watch finds it after the command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace qz::host {

// Recognisable values for fields no plug-in should read, written there while a
// watch looks at the records. The pointer is not a canonical x86-64 address,
// so following it faults at once.
inline void* const kPoisonPointer = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0xDEADBEEFDEADBEEFull));
constexpr std::int32_t kPoisonLong = 0x5EEDF00D;
constexpr unsigned char kGuardByte = 0xCB;

// A record with guard bytes on both sides.
template <class T>
struct Guarded {
  static constexpr std::size_t kGuard = 64;
  alignas(16) unsigned char before[kGuard];
  T value;
  unsigned char after[kGuard];

  Guarded() : value{} { rearm(); }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;
  void rearm() {
    std::memset(before, kGuardByte, kGuard);
    std::memset(after, kGuardByte, kGuard);
  }
};

// Byte ranges [first, second) of a record that a plug-in may write.
using Writable = std::vector<std::pair<std::size_t, std::size_t>>;

}  // namespace qz::host
