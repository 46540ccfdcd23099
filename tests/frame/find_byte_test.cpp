// The inline byte search answers as std::memchr does, wherever the byte lies
// relative to the blocks it reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "frame/find_byte.h"

namespace {

// The first byte in [from, to) other than value, or to, a byte at a time.
std::size_t firstOther(const std::vector<std::uint8_t>& b, std::uint8_t value, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (b[i] != value) return i;
  return to;
}

std::size_t byMemchr(const std::vector<std::uint8_t>& b, std::uint8_t value, std::size_t from, std::size_t to) {
  if (from >= to) return to;
  const void* hit = std::memchr(b.data() + from, value, to - from);
  return hit ? std::size_t(static_cast<const std::uint8_t*>(hit) - b.data()) : to;
}

TEST(FindByte, AnswersAsMemchrForEveryStartEndAndPlace) {
  std::mt19937 random(7);
  for (std::size_t size : {0u, 1u, 2u, 15u, 16u, 17u, 31u, 33u, 64u, 100u}) {
    for (int density : {0, 1, 50}) {  // percent of bytes that are 1
      std::vector<std::uint8_t> b(size);
      for (auto& v : b) v = std::uniform_int_distribution<int>(0, 99)(random) < density ? 1 : 0;
      for (std::size_t from = 0; from <= size; ++from)
        for (std::size_t to = from; to <= size; ++to)
          for (std::uint8_t value : {std::uint8_t(0), std::uint8_t(1), std::uint8_t(255)}) {
            ASSERT_EQ(qz::findByte(b.data(), value, from, to), byMemchr(b, value, from, to))
                << "size " << size << " from " << from << " to " << to << " value " << int(value);
            ASSERT_EQ(qz::findOtherByte(b.data(), value, from, to), firstOther(b, value, from, to))
                << "size " << size << " from " << from << " to " << to << " value " << int(value);
          }
    }
  }
}

TEST(FindByte, SignedIndexAndHighByteValues) {
  std::vector<std::uint8_t> b(40, 0x80);
  b[37] = 0xff;
  EXPECT_EQ(qz::findByte(b.data(), std::uint8_t(0xff), 3, 40), 37);
  EXPECT_EQ(qz::findByte(b.data(), std::uint8_t(0xff), 3, 37), 37);  // not found: the end
  EXPECT_EQ(qz::findByte(b.data(), std::uint8_t(0x80), 37, 40), 38);
}

// Runs end at any other value, not only at the complement, and are cut to
// the range asked for.
TEST(FindByte, RunsOfAValue) {
  const std::vector<std::uint8_t> b{1, 1, 0, 2, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  auto runs = [&](std::uint8_t value, int from, int to) {
    std::vector<std::pair<int, int>> got;
    qz::forRunsOf(b.data(), value, from, to, [&](int s, int e) { got.emplace_back(s, e); });
    return got;
  };
  using Runs = std::vector<std::pair<int, int>>;
  EXPECT_EQ(runs(1, 0, 23), (Runs{{0, 2}, {4, 5}, {7, 22}}));
  EXPECT_EQ(runs(1, 1, 20), (Runs{{1, 2}, {4, 5}, {7, 20}}));
  EXPECT_EQ(runs(2, 0, 23), (Runs{{3, 4}, {5, 7}}));
  EXPECT_EQ(runs(9, 0, 23), Runs{});
  EXPECT_EQ(runs(1, 5, 5), Runs{});
}

}  // namespace
