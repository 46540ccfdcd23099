// The fast blur's working memory, lent out by a process-wide pool and given
// back when the lease ends. A blur of a frame otherwise spends much of its time
// having the system map and clear fresh pages for its rings on every call.
#pragma once

#include <cstddef>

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
};

// Frees every block the pool keeps for later leases. For a program that
// carries the host in a library it may unload: what the pool keeps would
// otherwise stay with the process after the library is gone.
void releaseKeptMemory() noexcept;

}  // namespace qz::host::blur
