// Frame-sized blocks are mapped on their own on some systems; every size on
// either side of where that starts must hold all its bytes, independently.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "host/blur/big_memory.h"

namespace {

TEST(BigMemory, EverySizeHoldsAllItsBytes) {
  constexpr std::size_t MB = std::size_t(1) << 20;
  const std::size_t sizes[] = {0, 1, 2 * MB - 1, 2 * MB, 2 * MB + 1, 4 * MB + 4096, 9 * MB + 7};
  std::vector<std::byte*> blocks;
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    std::byte* b = qz::host::allocateBig(sizes[i]);
    ASSERT_NE(b, nullptr);
    // Every byte written, so a block cut short or overlapping another shows.
    std::memset(b, static_cast<int>(i + 1), sizes[i]);
    blocks.push_back(b);
  }
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    for (std::size_t at = 0; at < sizes[i]; at += 4093) {
      ASSERT_EQ(blocks[i][at], static_cast<std::byte>(i + 1)) << "size " << sizes[i] << ", byte " << at;
    }
    if (sizes[i] > 0) {
      EXPECT_EQ(blocks[i][sizes[i] - 1], static_cast<std::byte>(i + 1));
    }
    qz::host::freeBig(blocks[i], sizes[i]);
  }
}

TEST(BigMemory, VectorsOfFramesWork) {
  std::vector<std::uint16_t, qz::host::BigAllocator<std::uint16_t>> v(3'000'000, 7);
  v.resize(5'000'000, 9);
  EXPECT_EQ(v[2'999'999], 7);
  EXPECT_EQ(v[4'999'999], 9);
}

}  // namespace
