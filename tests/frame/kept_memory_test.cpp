// The large buffers a render keeps for the next one.
#include "frame/kept_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "frame/entry.h"
#include "tests/probe/probe.h"
#include "tests/support/test_support.h"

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

TEST_F(KeptMemoryTest, AfterARenderOnlyWhatItUsedStays) {
  // Two blocks kept from before; the render uses one of them and one of its own.
  void* a = kept.take(2 * kLarge);
  void* b = kept.take(3 * kLarge);
  kept.give(a, 2 * kLarge);
  kept.give(b, 3 * kLarge);
  {
    const KeptMemory::Render render;
    void* again = kept.take(2 * kLarge);
    EXPECT_EQ(again, a);
    void* fresh = kept.take(5 * kLarge);
    kept.give(again, 2 * kLarge);
    kept.give(fresh, 5 * kLarge);
    EXPECT_EQ(kept.keptBytes(), 10 * kLarge) << "nothing goes while the render runs";
  }
  EXPECT_EQ(kept.keptBytes(), 7 * kLarge) << "the block of three units no render used went back";
  {
    const KeptMemory::Render idle;  // a render that uses none
  }
  EXPECT_EQ(kept.keptBytes(), 0u);
}

TEST_F(KeptMemoryTest, OverlappingRendersKeepWhatAnyOfThemUsed) {
  void* a = kept.take(2 * kLarge);
  void* b = kept.take(3 * kLarge);
  kept.give(a, 2 * kLarge);
  kept.give(b, 3 * kLarge);
  auto first = std::make_unique<KeptMemory::Render>();
  kept.give(kept.take(2 * kLarge), 2 * kLarge);
  {
    const KeptMemory::Render second;
    kept.give(kept.take(3 * kLarge), 3 * kLarge);
  }
  EXPECT_EQ(kept.keptBytes(), 5 * kLarge) << "the first render is still under way";
  first.reset();
  EXPECT_EQ(kept.keptBytes(), 5 * kLarge) << "each block was used by one of them";
}

TEST_F(KeptMemoryTest, NeverAboveItsCapWhileRendersRunAtOnce) {
  std::atomic<bool> done{false};
  std::atomic<std::size_t> most{0};
  std::thread watcher([&] {
    while (!done) {
      const std::size_t now = kept.keptBytes();
      if (now > most) most = now;
    }
  });
  std::vector<std::thread> renders;
  for (int t = 0; t < 6; ++t)
    renders.emplace_back([t] {
      for (int i = 0; i < 40; ++i) {
        const KeptMemory::Render render;
        // Sizes up to a third of the cap, several at once, so that the renders
        // between them give back more than may be kept.
        std::vector<KeptBuffer<std::uint8_t>> buffers;
        for (int k = 0; k < 4; ++k) {
          const std::size_t n = KeptMemory::kSmallest << ((t + i + k) % 9);
          buffers.emplace_back(n);
          ASSERT_TRUE(buffers.back());
          buffers.back()[n - 1] = static_cast<std::uint8_t>(k);
        }
      }
    });
  for (auto& r : renders) r.join();
  done = true;
  watcher.join();
  EXPECT_LE(most.load(), KeptMemory::kMostKept);
  EXPECT_GT(most.load(), 0u) << "something was kept at all";
  EXPECT_LE(kept.keptBytes(), KeptMemory::kMostKept);
}

// Set-down, sequence or global, gives back everything, answers PF_Err_NONE
// and leaves the out data as it was.
TEST_F(KeptMemoryTest, SetDownGivesEverythingBack) {
  for (const PF_Cmd cmd : {PF_Cmd_SEQUENCE_SETDOWN, PF_Cmd_GLOBAL_SETDOWN}) {
    kept.give(kept.take(4 * kLarge), 4 * kLarge);
    ASSERT_EQ(kept.keptBytes(), 4 * kLarge);
    PF_InData in{};
    PF_OutData out;
    std::memset(&out, 0xA5, sizeof out);
    const PF_OutData before = out;
    EXPECT_EQ(dispatch<Probe>(cmd, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE) << cmd;
    EXPECT_EQ(kept.keptBytes(), 0u) << cmd;
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << cmd;
  }
}

// The host sends sequence set-down when it removes an instance: the plug-in's
// kept memory, which a render of another instance finds, is gone after it.
TEST(KeptMemoryOfAPlugin, IsGivenBackWhenTheHostRemovesAnInstance) {
  auto render = [](host::EffectInstance& effect) {
    host::Image in(40, 3, host::PixelDepth::U8), out(40, 3, host::PixelDepth::U8);
    EXPECT_EQ(effect.smartRender(in, out), PF_Err_NONE);
    ProbeParams p;
    std::memcpy(&p, out.rowData(0), sizeof p);
    return p.keptAtStart;
  };
  auto first = std::make_unique<host::EffectInstance>(test::testPlugin("QZ_Probe"));
  first->setUp();
  host::EffectInstance second(test::testPlugin("QZ_Probe"));
  second.setUp();
  render(*first);
  EXPECT_EQ(render(second), Probe::kWorkingBytes) << "kept from the render before";
  EXPECT_EQ(render(second), Probe::kWorkingBytes);
  first.reset();
  EXPECT_EQ(render(second), 0u) << "given back when the first instance went";
}

}  // namespace
}  // namespace qz
