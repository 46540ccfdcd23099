// The check after each entry call that the plug-in wrote only what it may
// write of the records the host handed it (the core lays them out between
// guard bytes: host/guarded.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/guarded.h"

namespace qz::host {

// Snapshots of records taken before an entry call, compared after it.
class BoundaryWatch {
 public:
  void watch(std::string name, const void* at, std::size_t size, Writable writable = {});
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
