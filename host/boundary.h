// Guards around the records the host hands a plug-in, and the check after each
// command that the plug-in wrote only what it may write.
//
// The real host gives a plug-in pointers into its own memory. A plug-in that
// writes a field it does not own, or past the end of a record it has the wrong
// size for, corrupts that host silently; here it is found after the command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qz::host {

// Recognisable values for fields no plug-in should read. The pointer is not a
// canonical x86-64 address, so following it faults at once.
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

// Snapshots of records taken before a command, compared after it.
class BoundaryWatch {
 public:
  void watch(std::string name, const void* at, std::size_t size, Writable writable = {});
  template <class T>
  void watchGuarded(const std::string& name, const Guarded<T>& block, Writable writable = {}) {
    watch(name + " (guard before)", block.before, Guarded<T>::kGuard);
    watch(name, &block.value, sizeof(T), std::move(writable));
    watch(name + " (guard after)", block.after, Guarded<T>::kGuard);
  }
  // One line per record written where it may not be, naming the first byte.
  void check(std::vector<std::string>& faults) const;
  void clear() { watched_.clear(); }

 private:
  struct Watched {
    std::string name;
    const unsigned char* at;
    std::vector<unsigned char> before;
    Writable writable;
  };
  std::vector<Watched> watched_;
};

}  // namespace qz::host
