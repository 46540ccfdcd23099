// The block scan of colour slots at 16 bits and float, with and without the
// wide instructions, against the plain per-pixel test of the slots in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "effects/colorchange/change_distance.h"
#include "effects/keying/key_distance.h"
#include "frame/slot_scan.h"

namespace {

template <class Distance, class Pixel>
struct Case {
  using D = Distance;
  using P = Pixel;
};

// Order-preserving steps through the values of a channel.
std::uint32_t ordered(float v) {
  // Bit patterns of negative floats grow with their magnitude, so these are inverted, while the
  // others get the top bit set. -0.0f (0x80000000) becomes 0x7FFFFFFF and +0.0f becomes
  // 0x80000000: neighbours, so a step of one in the result is a step of one float.
  const auto u = std::bit_cast<std::uint32_t>(v);
  return u & 0x80000000u ? ~u : u | 0x80000000u;
}
// Undoes ordered(): a set top bit is stripped, anything else is inverted back, so 0x7FFFFFFF
// returns to -0.0f.
float fromOrdered(std::uint32_t o) { return std::bit_cast<float>(o & 0x80000000u ? o & 0x7FFFFFFFu : ~o); }

// The last value of the channel, counting up from `from`, at which the pixel
// still lies within the slot (the rules grow with the difference), or `from`
// when even that lies beyond.
template <class Distance, class Pixel, class Limit>
auto lastWithin(Pixel p, const Pixel& c, Limit limit, decltype(Pixel::red) Pixel::*channel) {
  using C = decltype(Pixel::red);
  // Tries a value in p, which is a copy, so the caller's pixel stays as it was. The other channels
  // keep their values and use up their part of the limit.
  auto within = [&](C v) {
    p.*channel = v;
    return Distance::within(p, c, limit);
  };
  const C from = c.*channel;
  if constexpr (std::is_same_v<C, float>) {
    std::uint32_t lo = ordered(from), hi = ordered(std::numeric_limits<float>::infinity());
    // The bisection needs lo within and hi beyond. If the other channels alone already exceed the
    // limit there is no edge and `from` comes back; if even infinity is within, infinity does.
    if (!within(from) || within(fromOrdered(hi))) return within(from) ? fromOrdered(hi) : from;
    while (hi - lo > 1) {
      // Ordered values of positive floats lie above 0x80000000, so lo + hi would wrap in 32 bits;
      // adding half the gap does not.
      const std::uint32_t mid = lo + (hi - lo) / 2;
      (within(fromOrdered(mid)) ? lo : hi) = mid;
    }
    return fromOrdered(lo);
  } else {
    // The search goes up to 65535, beyond the 32768 that random channels stop at, because an edge
    // may lie above full scale.
    int lo = from, hi = 65535;
    if (!within(C(lo)) || within(C(hi))) return within(C(lo)) ? C(hi) : C(lo);
    while (hi - lo > 1) {
      const int mid = lo + (hi - lo) / 2;
      (within(C(mid)) ? lo : hi) = mid;
    }
    return C(lo);
  }
}

// The limit of a tolerance in percent, as each effect takes it.
template <class Distance>
auto limitOf(double tolerance) {
  // Chosen while compiling: a distance with its own limit(double) uses it, and one without takes
  // the truncated key threshold.
  if constexpr (requires { Distance::limit(tolerance); }) return Distance::limit(tolerance);
  else return qz::truncatedLimit(qz::keying::keyThresholdBeforeTrunc(tolerance));
}

// One seed gives one set of slots and one row of pixels. The plain loop over the slots states the
// wanted marks, and scanRow must give the same marks on both routes.
template <class Distance, class Pixel>
void checkRandomRows(unsigned seed) {
  using C = decltype(Pixel::red);
  using Limit = decltype(limitOf<Distance>(0.0));
  constexpr bool isFloat = std::is_same_v<C, float>;
  std::mt19937 rng(seed);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto channel = [&]() -> C {
    // Float channels are multiples of 1/255, 16-bit ones run over 0 to 32768, so two channels can
    // be equal or far apart.
    if constexpr (isFloat) return float(uniform(0, 255)) / 255.0f;
    else return C(uniform(0, 32768));
  };

  std::vector<Pixel> colour;
  std::vector<Limit> limit;
  qz::WideSlots<Distance, Pixel> slots;
  const int count = uniform(1, 16);
  for (int k = 0; k < count; ++k) {
    const double tolerances[] = {0, 0.1, 1, 3.3, 10, 33.3, 50, 100, 1e30};
    colour.push_back({C(1), channel(), channel(), channel()});
    // The copied colour may have another limit than the earlier slot. Where both match, the
    // earlier one must win. Slot 0 has nothing to copy, and uniform(0, -1) would be an invalid
    // range.
    if (k > 0 && uniform(0, 3) == 0) colour.back() = colour[std::size_t(uniform(0, k - 1))];  // shadowed slot
    limit.push_back(limitOf<Distance>(uniform(0, 1) ? tolerances[uniform(0, 8)] : uniform(0, 1000) / 10.0));
    // A slot with an unusable limit is not added, but k still counts it. With slot 1 left out,
    // slots 0 and 2 keep the marks 1 and 3, as in the plain loop.
    if (Distance::usable(limit.back()))
      slots.add(std::uint16_t(k + 1), colour.back(), Distance::laneLimit(limit.back()));
  }

  auto pixel = [&]() -> Pixel {
    Pixel p{C(uniform(0, 255)), channel(), channel(), channel()};
    // A quarter of the pixels stay fully random; the others start from a slot's colour, because
    // random colours would seldom come near an edge.
    if (uniform(0, 3) == 0) return p;
    const int k = uniform(0, count - 1);
    p = colour[std::size_t(k)];
    // Small moves in two channels, then the third on either side of the edge.
    auto nudge = [&](C& v) {
      // At most 3000/255000, about 0.012 or three steps of 1/255, either way. The 16-bit move is
      // clamped as an int before the cast, so it cannot wrap.
      if constexpr (isFloat) v += float(uniform(-3000, 3000)) / 255000.0f;
      else v = C(std::clamp(int(v) + uniform(-1200, 1200), 0, 65535));
    };
    nudge(p.green), nudge(p.blue);
    if (uniform(0, 1)) {
      // If the nudges to green and blue have already left the slot, the edge is the slot's own
      // red.
      const C edge = lastWithin<Distance>(p, colour[std::size_t(k)], limit[std::size_t(k)], &Pixel::red);
      if constexpr (isFloat) p.red = uniform(0, 1) ? edge : std::nextafter(edge, std::numeric_limits<float>::infinity());
      else p.red = uniform(0, 1) ? edge : C(std::min(int(edge) + 1, 65535));
    }
    if constexpr (isFloat) {
      const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), -0.0f, 1.5f, -0.25f};
      if (uniform(0, 9) == 0) p.blue = odd[uniform(0, 5)];
    }
    return p;
  };

  // Short rows are drawn on purpose a quarter of the time; the varied widths also make rows end at
  // many different positions.
  const int width = uniform(0, 3) == 0 ? uniform(1, 33) : uniform(34, 130);
  std::vector<Pixel> src(std::size_t(width) + 3);  // room past the row, which must stay unread
  for (int x = 0; x < width; ++x) src[std::size_t(x)] = pixel();
  const int runs = uniform(0, 3);  // flat stretches, as artwork has
  for (int r = 0; r < runs && width > 0; ++r) {
    const int at = uniform(0, width - 1), len = uniform(1, 40);
    for (int x = at; x < std::min(width, at + len); ++x) src[std::size_t(x)] = src[std::size_t(at)];
  }

  // 0 stands for no matching slot. `got` starts from 0 as well, so a pixel that is never reported
  // counts as unmatched.
  std::vector<int> want(std::size_t(width), 0);
  for (int x = 0; x < width; ++x)
    for (int k = 0; k < count; ++k)
      if (Distance::usable(limit[std::size_t(k)]) &&
          Distance::within(src[std::size_t(x)], colour[std::size_t(k)], limit[std::size_t(k)])) {
        want[std::size_t(x)] = k + 1;
        // Later slots must not overwrite the mark: a pixel within slots 2 and 5 gets 3, from slot
        // 2.
        break;
      }
  for (bool wide : {false, true}) {
    std::vector<int> got(std::size_t(width), 0);
    qz::scanRow(src.data(), width, slots, [&](int x, int mark) { got[std::size_t(x)] = mark; }, wide);
    EXPECT_EQ(got, want) << (wide ? "wide" : "baseline") << ", width " << width;
  }
}

template <class T>
class SlotScan : public ::testing::Test {};
using Cases = ::testing::Types<Case<qz::keying::KeyDistance<PF_Pixel16>, PF_Pixel16>,
                               Case<qz::keying::KeyDistance<PF_PixelFloat>, PF_PixelFloat>,
                               Case<qz::colorchange::ChangeDistance<PF_Pixel16>, PF_Pixel16>,
                               Case<qz::colorchange::ChangeDistance<PF_PixelFloat>, PF_PixelFloat>>;
TYPED_TEST_SUITE(SlotScan, Cases);

TYPED_TEST(SlotScan, SameFirstSlotAsThePlainTestOnBothRoutes) {
  // The trace names the seed, and the seed alone decides the row, so a failure can be repeated on
  // its own.
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    checkRandomRows<typename TypeParam::D, typename TypeParam::P>(seed);
  }
}

}  // namespace
