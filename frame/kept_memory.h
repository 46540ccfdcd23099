// Memory for a render's large working buffers (a byte or a bit per pixel,
// tables as long as a channel's range), kept from one render to the next.
// A freshly allocated large block is mapped anew and faults in page by page
// on every frame; Windows' heap hands large blocks back to the system when
// they are freed, so there that cost comes on every render (a 2 MB buffer
// took longer to fault in than the effect's own pass over the frame).
// Each plug-in keeps a few such blocks, shared by the threads that render;
// small blocks go to the heap as usual. The host cannot see or reclaim a
// plug-in's heap, so what is kept stays small: at most kMostKept, after a
// render only the blocks that render used (while renders overlap, the blocks
// any of them used), and nothing once the host removes an instance or is
// about to unload the plug-in (sequence and global set-down).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace qz {

class KeptMemory {
 public:
  static constexpr std::size_t kSmallest = std::size_t{64} << 10;  // below this the heap is cheap enough
  static constexpr std::size_t kMostKept = std::size_t{64} << 20;
  static constexpr std::size_t kAlignment = 64;

  static KeptMemory& instance() {
    static KeptMemory kept;
    return kept;
  }

  // At least `bytes` bytes, uninitialised, or null when there is no memory.
  void* take(std::size_t bytes) noexcept {
    if (bytes < kSmallest) return ::operator new(std::max<std::size_t>(bytes, 1), std::nothrow);
    {
      const std::lock_guard lock(mutex_);
      // The smallest kept block that is large enough.
      Block* best = nullptr;
      for (Block& b : blocks_)
        if (b.data && b.size >= bytes && (!best || b.size < best->size)) best = &b;
      if (best) {
        kept_ -= best->size;
        return std::exchange(*best, {}).data;
      }
    }
    if (bytes > static_cast<std::size_t>(-1) - kAlignment) return nullptr;
    // A large block's size goes in front of it, so that it comes back whole
    // whatever size its next user asked for.
    auto* block = static_cast<std::byte*>(::operator new(bytes + kAlignment, std::align_val_t{kAlignment}, std::nothrow));
    if (!block) return nullptr;
    *reinterpret_cast<std::size_t*>(block) = bytes;
    return block + kAlignment;
  }

  // Gives back a block from take(bytes).
  void give(void* data, std::size_t bytes) noexcept {
    if (!data) return;
    if (bytes < kSmallest) return ::operator delete(data);
    const std::size_t size = sizeOf(data);
    {
      const std::lock_guard lock(mutex_);
      if (kept_ + size <= kMostKept) {
        for (Block& b : blocks_)
          if (!b.data) {
            b = {data, size, true};
            kept_ += size;
            return;
          }
        // Every place taken: the block replaces the smallest kept one if larger.
        Block& smallest = *std::min_element(blocks_.begin(), blocks_.end(),
                                            [](const Block& a, const Block& b) { return a.size < b.size; });
        if (smallest.size < size) {
          kept_ += size - smallest.size;
          data = std::exchange(smallest, Block{data, size, true}).data;
        }
      }
    }
    release(data);
  }

  std::size_t keptBytes() const {
    const std::lock_guard lock(mutex_);
    return kept_;
  }

  // Gives every kept block back to the system.
  void clear() noexcept {
    const std::lock_guard lock(mutex_);
    for (Block& b : blocks_) release(std::exchange(b, {}).data);
    kept_ = 0;
  }

  // A render, from its start to its end: when the last of the renders under
  // way ends, the blocks none of them took or gave back go to the system.
  class Render {
   public:
    Render() noexcept { instance().renderBegins(); }
    ~Render() { instance().renderEnds(); }
    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;
  };

  KeptMemory(const KeptMemory&) = delete;
  KeptMemory& operator=(const KeptMemory&) = delete;

 private:
  struct Block {
    void* data = nullptr;
    std::size_t size = 0;
    bool used = false;  // given back since the renders under way began
  };
  KeptMemory() = default;

  void renderBegins() noexcept {
    const std::lock_guard lock(mutex_);
    if (renders_++ == 0)
      for (Block& b : blocks_) b.used = false;
  }
  void renderEnds() noexcept {
    const std::lock_guard lock(mutex_);
    if (--renders_ == 0) dropUnused();
  }
  // With the lock held.
  void dropUnused() noexcept {
    for (Block& b : blocks_)
      if (b.data && !b.used) {
        kept_ -= b.size;
        release(std::exchange(b, {}).data);
      }
  }
  ~KeptMemory() { clear(); }
  static std::size_t sizeOf(void* data) { return *reinterpret_cast<std::size_t*>(static_cast<std::byte*>(data) - kAlignment); }
  static void release(void* data) noexcept {
    if (data) ::operator delete(static_cast<std::byte*>(data) - kAlignment, std::align_val_t{kAlignment});
  }

  mutable std::mutex mutex_;
  std::array<Block, 8> blocks_{};
  std::size_t kept_ = 0;
  int renders_ = 0;  // under way
};

// n uninitialised values of a trivial type from the kept memory; empty (false)
// when there was no memory.
template <class T>
class KeptBuffer {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  KeptBuffer() = default;
  explicit KeptBuffer(std::size_t n) { reset(n); }
  ~KeptBuffer() { reset(); }
  KeptBuffer(KeptBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}
  KeptBuffer& operator=(KeptBuffer&& other) noexcept {
    if (this != &other) {
      reset();
      data_ = std::exchange(other.data_, nullptr), bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
  }

  // Drops what is held, then takes n values (none for 0); false without memory.
  bool reset(std::size_t n = 0) noexcept {
    KeptMemory::instance().give(std::exchange(data_, nullptr), std::exchange(bytes_, 0));
    if (n == 0) return true;
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) return false;
    data_ = static_cast<T*>(KeptMemory::instance().take(n * sizeof(T)));
    if (data_) bytes_ = n * sizeof(T);
    return data_ != nullptr;
  }
  T* get() const { return data_; }
  T& operator[](std::size_t i) const { return data_[i]; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  T* data_ = nullptr;
  std::size_t bytes_ = 0;
};

// A standard allocator over the kept memory, for vectors as long as an image.
template <class T>
struct KeptAllocator {
  using value_type = T;
  KeptAllocator() = default;
  template <class U>
  KeptAllocator(const KeptAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* p = KeptMemory::instance().take(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept { KeptMemory::instance().give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const KeptAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using KeptVector = std::vector<T, KeptAllocator<T>>;

}  // namespace qz
