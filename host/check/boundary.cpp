/*
 * Copies a record's bytes when it is watched and compares them with the live memory later, so that
 * memory must still exist at the check.
 */
#include "host/check/boundary.h"

#include <algorithm>

namespace qz::host {

void BoundaryWatch::watch(std::string name, const void* at, std::size_t size, Writable writable) {
  const auto* bytes = static_cast<const unsigned char*>(at);
  // check() walks the ranges forward just once, so they must ascend: with [4,8) and [12,16), byte
  // 8 drops the first range and is compared.
  std::sort(writable.begin(), writable.end());
  watched_.push_back({std::move(name), bytes, std::vector<unsigned char>(bytes, bytes + size), std::move(writable)});
}

void BoundaryWatch::check(std::vector<std::string>& faults) const {
  for (const Watched& w : watched_) {
    auto range = w.writable.begin();
    for (std::size_t i = 0; i < w.before.size(); ++i) {
      while (range != w.writable.end() && range->second <= i) ++range;
      if (range != w.writable.end() && range->first <= i) continue;
      if (w.at[i] != w.before[i]) {
        faults.push_back(w.name + ": byte " + std::to_string(i) + " written by the plug-in");
        break;
      }
    }
  }
}

}  // namespace qz::host
