// Memory for whole frames. On Linux a block of 2 MB or more is mapped on its
// own, aligned to and advised for the system's large pages: the first touch
// of an 8 MB frame is then four page faults instead of two thousand, and each
// fault also clears its page (on a virtual machine the small-page faults alone
// made up a third of a one-frame `qzfx render`).
// Smaller blocks, every block elsewhere and every block under AddressSanitizer
// come from the heap.
#pragma once

#include <cstddef>
#include <new>

namespace qz::host {

// At least `bytes` bytes, uninitialised; throws std::bad_alloc.
std::byte* allocateBig(std::size_t bytes);
// Gives back a block from allocateBig with the same `bytes`.
void freeBig(std::byte* block, std::size_t bytes) noexcept;

// A standard allocator over allocateBig, for vectors holding whole frames.
template <class T>
struct BigAllocator {
  using value_type = T;
  BigAllocator() = default;
  template <class U>
  BigAllocator(const BigAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return reinterpret_cast<T*>(allocateBig(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { freeBig(reinterpret_cast<std::byte*>(p), n * sizeof(T)); }
  template <class U>
  bool operator==(const BigAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace qz::host
