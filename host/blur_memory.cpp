#include "host/blur_memory.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define QZ_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_POOL_POISONS 1
#endif
#endif
#ifdef QZ_POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace qz::host::blur {
namespace {

// Under AddressSanitizer a block in the pool is marked unusable, and a lease
// may use only the bytes it asked for: reading a world after it was disposed
// of, or past its end, is still reported although the memory is not freed.
void markUnusable([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t bytes) {
#ifdef QZ_POOL_POISONS
  ASAN_POISON_MEMORY_REGION(p, bytes);
#endif
}
void markUsable([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t bytes) {
#ifdef QZ_POOL_POISONS
  ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
}

// Blocks kept beyond this are freed when given back. A render holds its
// input, output and scratch worlds and the blur's rings at once; a 3840x2160
// float world alone is 133 MB, so less than this would free and map them
// afresh on every frame of a 4K float shot.
constexpr std::size_t kKeepAtMost = std::size_t(1024) << 20;

struct Pool {
  std::mutex mutex;
  std::multimap<std::size_t, std::unique_ptr<std::byte[]>> free;  // by size
  std::size_t kept = 0;
};

Pool& pool() {
  static Pool* p = new Pool;  // never destroyed: leases may end during exit
  return *p;
}

}  // namespace

Lease::Lease(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  Pool& p = pool();
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    // The smallest free block that is large enough, if it is not wastefully so.
    auto it = p.free.lower_bound(bytes);
    if (it != p.free.end() && it->first <= 2 * bytes) {
      bytes_ = it->first;
      data_ = it->second.release();
      p.kept -= bytes_;
      p.free.erase(it);
      markUsable(data_, bytes);
      return;
    }
  }
  data_ = new std::byte[bytes];
  bytes_ = bytes;
}

Lease::~Lease() { giveBack(); }

Lease::Lease(Lease&& other) noexcept : data_(std::exchange(other.data_, nullptr)), bytes_(other.bytes_) {}

Lease& Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    giveBack();
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = other.bytes_;
  }
  return *this;
}

void Lease::giveBack() noexcept {
  if (!data_) return;
  // Whole again, for whoever frees or reuses it.
  markUsable(data_, bytes_);
  std::unique_ptr<std::byte[]> block(data_);
  data_ = nullptr;
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (p.kept + bytes_ > kKeepAtMost) return;  // freed
  try {
    const std::byte* start = block.get();
    p.free.emplace(bytes_, std::move(block));
    p.kept += bytes_;
    markUnusable(start, bytes_);
  } catch (...) {
    // No room to note it: the block is simply freed.
  }
}

}  // namespace qz::host::blur
