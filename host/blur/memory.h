// The fast blur's working memory, lent out by a process-wide pool and given
// back when the lease ends. A blur of a frame otherwise spends much of its time
// having the system map and clear fresh pages for its rings on every call.
// The host's images and qzfx's file samples come from the same pool, so the
// block one frame-sized buffer leaves behind is the next one's.
#pragma once

#include <cstddef>
#include <new>

namespace qz::host::blur {

class Lease {
 public:
  Lease() = default;
  // At least `bytes` bytes, uninitialised; throws std::bad_alloc.
  explicit Lease(std::size_t bytes);
  ~Lease();
  Lease(Lease&& other) noexcept;
  Lease& operator=(Lease&& other) noexcept;
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  template <class T>
  T* as() const {
    return reinterpret_cast<T*>(data_);
  }

 private:
  void giveBack() noexcept;
  std::byte* data_ = nullptr;
  std::size_t bytes_ = 0;
  friend std::byte* lendBlock(std::size_t bytes);
  friend void takeBackBlock(std::byte* block) noexcept;
};

// A block of at least `bytes` bytes from the pool, uninitialised, for an owner
// that knows only where it starts; throws std::bad_alloc.
std::byte* lendBlock(std::size_t bytes);
// Gives back a block from lendBlock.
void takeBackBlock(std::byte* block) noexcept;

// A standard allocator over the pool, for vectors that hold a whole frame.
// Elements are default-initialised: a vector grown for a file to be read into
// is not cleared first.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return reinterpret_cast<T*>(lendBlock(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) noexcept { takeBackBlock(reinterpret_cast<std::byte*>(p)); }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) ::new (static_cast<void*>(p)) U;
    else ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
  }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};

// Frees every block the pool keeps for later leases. For a program that
// carries the host in a library it may unload: what the pool keeps would
// otherwise stay with the process after the library is gone.
void releaseKeptMemory() noexcept;

}  // namespace qz::host::blur
