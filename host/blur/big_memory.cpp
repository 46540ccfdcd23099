#include "host/blur/big_memory.h"

#include <cstdint>

// Under AddressSanitizer every block comes from the heap, where reads and
// writes past its end are caught; a mapping rounded up to whole large pages
// would hide them.
#if defined(__SANITIZE_ADDRESS__)
#define QZ_MAP_BIG_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_MAP_BIG_BLOCKS 0
#endif
#endif
#if !defined(QZ_MAP_BIG_BLOCKS) && defined(__linux__)
#define QZ_MAP_BIG_BLOCKS 1
#endif
#if !defined(QZ_MAP_BIG_BLOCKS)
#define QZ_MAP_BIG_BLOCKS 0
#endif

#if QZ_MAP_BIG_BLOCKS
#include <sys/mman.h>
#endif

namespace qz::host {
namespace {

#if QZ_MAP_BIG_BLOCKS
constexpr std::size_t kLargePage = std::size_t(2) << 20;

// Below a large page a block stays on the heap: a mapping of its own would
// round it up to one, and small blocks fault in few pages anyway. The test is
// the same when the block is given back.
bool mappedOnItsOwn(std::size_t bytes) {
  return bytes >= kLargePage && bytes <= static_cast<std::size_t>(-1) - 2 * kLargePage;
}

std::uintptr_t toLargePages(std::uintptr_t n) { return (n + kLargePage - 1) / kLargePage * kLargePage; }
#endif

}  // namespace

std::byte* allocateBig(std::size_t bytes) {
#if QZ_MAP_BIG_BLOCKS
  if (mappedOnItsOwn(bytes)) {
    const std::size_t size = toLargePages(bytes), span = size + kLargePage;
    // Mapped a large page longer than needed, then trimmed to an aligned start.
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = toLargePages(start);
    if (aligned > start) munmap(p, aligned - start);
    if (const std::uintptr_t end = start + span, used = aligned + size; end > used)
      munmap(reinterpret_cast<void*>(used), end - used);
    // Only advice: without large pages the block works as well, only slower.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<std::byte*>(aligned);
  }
#endif
  return new std::byte[bytes == 0 ? 1 : bytes];
}

void freeBig(std::byte* block, [[maybe_unused]] std::size_t bytes) noexcept {
  if (!block) return;
#if QZ_MAP_BIG_BLOCKS
  if (mappedOnItsOwn(bytes)) {
    munmap(block, toLargePages(bytes));
    return;
  }
#endif
  delete[] block;
}

}  // namespace qz::host
