#include "host/blur_memory.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace qz::host::blur {
namespace {

// Blocks kept beyond this are freed when given back.
constexpr std::size_t kKeepAtMost = std::size_t(256) << 20;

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
  std::unique_ptr<std::byte[]> block(data_);
  data_ = nullptr;
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (p.kept + bytes_ > kKeepAtMost) return;  // freed
  try {
    p.free.emplace(bytes_, std::move(block));
    p.kept += bytes_;
  } catch (...) {
    // No room to note it: the block is simply freed.
  }
}

}  // namespace qz::host::blur
