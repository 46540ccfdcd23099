#include "host/blur/memory.h"

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "host/blur/big_memory.h"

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

// The most the pool keeps. A render holds its input, output and scratch
// worlds and the blur's rings at once; a 3840x2160 float world alone is
// 133 MB, so less than this would free and map them afresh on every frame of
// a 4K float shot.
constexpr std::size_t kKeepAtMost = std::size_t(1024) << 20;

// A block from allocateBig, given back when it goes unless released.
class Block {
 public:
  Block(std::byte* data, std::size_t bytes) : data_(data), bytes_(bytes) {}
  ~Block() { freeBig(data_, bytes_); }
  Block(Block&& other) noexcept : data_(std::exchange(other.data_, nullptr)), bytes_(other.bytes_) {}
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  Block& operator=(Block&&) = delete;

  std::byte* get() const { return data_; }
  std::size_t bytes() const { return bytes_; }
  std::byte* release() { return std::exchange(data_, nullptr); }

 private:
  std::byte* data_;
  std::size_t bytes_;
};

// Free blocks, the longest unused first. Over the limit, those go rather than
// the block coming back: sizes a shot no longer renders at would otherwise
// hold the pool, and every world of the sizes it does render would be mapped
// and cleared afresh by the system on every frame.
struct Pool {
  std::mutex mutex;
  std::list<Block> free;
  std::size_t kept = 0;
  // The sizes of the blocks lent by start (lendBlock), which may be larger
  // than asked for.
  std::map<const std::byte*, std::size_t> lent;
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
    auto best = p.free.end();
    for (auto it = p.free.begin(); it != p.free.end(); ++it)
      if (it->bytes() >= bytes && it->bytes() <= 2 * bytes && (best == p.free.end() || it->bytes() < best->bytes()))
        best = it;
    if (best != p.free.end()) {
      bytes_ = best->bytes();
      data_ = best->release();
      p.kept -= bytes_;
      p.free.erase(best);
      markUsable(data_, bytes);
      return;
    }
  }
  data_ = allocateBig(bytes);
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
  Block block(std::exchange(data_, nullptr), bytes_);
  if (bytes_ > kKeepAtMost) return;  // freed
  std::list<Block> evicted;  // freed after the lock is let go
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  try {
    const std::byte* start = block.get();
    p.free.push_back(std::move(block));
    p.kept += bytes_;
    markUnusable(start, bytes_);
  } catch (...) {
    return;  // no room to note it: the block is simply freed
  }
  while (p.kept > kKeepAtMost) {
    Block& oldest = p.free.front();
    p.kept -= oldest.bytes();
    markUsable(oldest.get(), oldest.bytes());
    evicted.splice(evicted.end(), p.free, p.free.begin());
  }
}

void releaseKeptMemory() noexcept {
  std::list<Block> kept;  // freed after the lock is let go
  Pool& p = pool();
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    for (Block& b : p.free) markUsable(b.get(), b.bytes());
    kept.swap(p.free);
    p.kept = 0;
  }
}

std::byte* lendBlock(std::size_t bytes) {
  Lease lease(bytes);
  Pool& p = pool();
  const std::lock_guard<std::mutex> lock(p.mutex);
  p.lent.emplace(lease.data_, lease.bytes_);  // a failure throws, and the lease gives the block back
  lease.bytes_ = 0;
  return std::exchange(lease.data_, nullptr);
}

void takeBackBlock(std::byte* block) noexcept {
  if (!block) return;
  Lease lease;
  {
    Pool& p = pool();
    const std::lock_guard<std::mutex> lock(p.mutex);
    const auto found = p.lent.find(block);
    if (found == p.lent.end()) return;  // never lent: nothing to give back
    lease.data_ = block, lease.bytes_ = found->second;
    p.lent.erase(found);
  }
}  // the lease gives the block back, outside the lock it takes itself

}  // namespace qz::host::blur
