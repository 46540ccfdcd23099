// The large buffers a render keeps for the next one.
#include "frame/kept_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace qz {
namespace {

// Checks how large blocks pass between give() and take(): a block given back stays counted in
// keptBytes() until a later request reuses it, and KeptBuffer and KeptVector draw on the same
// store. Sizes are written in units of kLarge, the smallest size that is kept, so the expected
// totals read as small multiples. The tests share the one KeptMemory::instance(), which the
// fixture empties before and after each of them, because the exact totals and pointers hold only
// from an empty start.
constexpr std::size_t kLarge = KeptMemory::kSmallest;

class KeptMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { kept.clear(); }
  void TearDown() override { kept.clear(); }
  KeptMemory& kept = KeptMemory::instance();
};

TEST_F(KeptMemoryTest, ALargeBlockComesBackWholeToTheNextRequestThatFits) {
  void* big = kept.take(4 * kLarge);
  ASSERT_NE(big, nullptr);
  std::memset(big, 0x5A, 4 * kLarge);  // all of it is usable
  kept.give(big, 4 * kLarge);
  EXPECT_EQ(kept.keptBytes(), 4 * kLarge);

  // A smaller large request gets the kept block; given back, it still counts
  // as the whole block, so a request of the full size finds it again.
  void* part = kept.take(kLarge);
  EXPECT_EQ(part, big);
  EXPECT_EQ(kept.keptBytes(), 0u);
  kept.give(part, kLarge);
  EXPECT_EQ(kept.keptBytes(), 4 * kLarge);
  EXPECT_EQ(kept.take(4 * kLarge), big);
  kept.give(big, 4 * kLarge);

  // A larger request cannot use it.
  void* larger = kept.take(5 * kLarge);
  ASSERT_NE(larger, nullptr);
  EXPECT_NE(larger, big);
  kept.give(larger, 5 * kLarge);
  // The four units of big and the five of larger are both kept now.
  EXPECT_EQ(kept.keptBytes(), 9 * kLarge);
}

TEST_F(KeptMemoryTest, SmallBlocksAreNotKeptAndTheBestFitIsChosen) {
  void* small = kept.take(kLarge - 1);
  ASSERT_NE(small, nullptr);
  kept.give(small, kLarge - 1);
  EXPECT_EQ(kept.keptBytes(), 0u);

  void* a = kept.take(3 * kLarge);
  void* b = kept.take(2 * kLarge);
  kept.give(a, 3 * kLarge);
  kept.give(b, 2 * kLarge);
  EXPECT_EQ(kept.take(2 * kLarge), b) << "the smallest block that fits";
  // With b handed out, the three-unit block is the only one left that fits.
  EXPECT_EQ(kept.take(kLarge), a);
  kept.give(a, kLarge);
  kept.give(b, 2 * kLarge);
}

TEST_F(KeptMemoryTest, WhenEveryPlaceIsTakenTheLargestBlocksStay) {
  std::vector<void*> blocks;
  for (std::size_t k = 1; k <= 9; ++k) blocks.push_back(kept.take(k * kLarge));
  for (std::size_t k = 1; k <= 9; ++k) kept.give(blocks[k - 1], k * kLarge);
  // Nine blocks of 1 to 9 units compete for eight places. The one-unit block is dropped, which
  // leaves 44 units.
  EXPECT_EQ(kept.keptBytes(), (2 + 3 + 4 + 5 + 6 + 7 + 8 + 9) * kLarge);
  void* smallest = kept.take(kLarge);
  EXPECT_EQ(smallest, blocks[1]) << "the block of one unit went back to the system";
  kept.give(smallest, kLarge);
}

TEST_F(KeptMemoryTest, BuffersAndVectorsUseIt) {
  {
    KeptBuffer<std::uint32_t> none(0);
    EXPECT_FALSE(none);
    KeptBuffer<std::uint32_t> buffer(kLarge);
    ASSERT_TRUE(buffer);
    buffer[kLarge - 1] = 7;
    // The count is in elements, and half the range of size_t times four bytes no longer fits in a
    // size_t.
    EXPECT_FALSE(buffer.reset(static_cast<std::size_t>(-1) / 2)) << "too large to ask for";
  }
  // kLarge elements of four bytes each; the buffer of zero elements adds nothing.
  EXPECT_EQ(kept.keptBytes(), 4 * kLarge);

  KeptVector<std::uint64_t> v;
  for (std::uint64_t i = 0; i < kLarge; ++i) v.push_back(i * 3);  // grows through kept blocks
  for (std::uint64_t i = 0; i < kLarge; ++i) ASSERT_EQ(v[i], i * 3);
}

TEST_F(KeptMemoryTest, ThreadsShareItSafely) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        // Five sizes are mixed so that threads reuse blocks given back at another size. For t = 1
        // and i = 0, 7 % 5 = 2 gives kLarge + 8192 bytes.
        const std::size_t n = kLarge + std::size_t((t * 7 + i) % 5) * 4096;
        KeptBuffer<std::uint8_t> b(n);
        ASSERT_TRUE(b);
        std::memset(b.get(), t, n);
        for (std::size_t k = 0; k < n; k += 4096) ASSERT_EQ(b[k], t) << "another thread wrote into this block";
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_LE(kept.keptBytes(), KeptMemory::kMostKept);
}

}  // namespace
}  // namespace qz
