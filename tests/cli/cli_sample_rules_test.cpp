/*
 * Pins the arithmetic that turns file samples into render levels and back at 8, 16 and float
 * depth. Tables hold hand-worked values at the ends and at rounding ties, and a sweep over both
 * 16-bit ranges then shows that the two directions agree.
 */
#include <cmath>
#include <limits>

#include "host/sample_rules.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::host;

TEST(SampleRules, SixteenBitFileToRenderAndBack) {
  struct Case {
    std::uint16_t file;
    A_u_short render;
  };
  // A file value v maps to v * 32768 / 65535, rounded: 3 gives just over 1.5 and so 2, while 65534
  // gives just under 32767.5 and so 32767.
  for (const Case c : {Case{0, 0}, {1, 1}, {2, 1}, {3, 2}, {32767, 16384}, {32768, 16384}, {65534, 32767}, {65535, 32768}})
    EXPECT_EQ(render16FromFile16(c.file), c.render) << "file " << c.file;
  struct Back {
    A_u_short render;
    std::uint16_t file;
  };
  // Render levels above 32768 are clamped: 40000 gives the same 65535 as 32768.
  for (const Back c : {Back{0, 0}, {1, 2}, {16384, 32768}, {32767, 65533}, {32768, 65535}, {40000, 65535}})
    EXPECT_EQ(file16FromRender16(c.render), c.file) << "render " << c.render;
}

// Every level of the host's 16-bit range survives a trip through a file. The
// range has 32769 levels and a file 65536, so a file sample off that grid
// comes back as its neighbour on it, never further away.
TEST(SampleRules, SixteenBitRoundTrips) {
  for (unsigned u = 0; u <= 32768; ++u) ASSERT_EQ(render16FromFile16(file16FromRender16(A_u_short(u))), u);
  int exact = 0;
  for (unsigned v = 0; v <= 65535; ++v) {
    const int back = file16FromRender16(render16FromFile16(std::uint16_t(v)));
    ASSERT_LE(std::abs(back - int(v)), 1) << v;
    exact += back == int(v);
  }
  // Each of the 32769 levels owns one file value that returns to itself, so the exact count equals
  // the number of levels.
  EXPECT_EQ(exact, 32769);
}

TEST(SampleRules, EightBitFileAtOtherDepths) {
  struct Case {
    std::uint8_t v;
    A_u_short at16;
    float atFloat;
  };
  for (const Case c : {Case{0, 0, 0.0f}, {1, 129, 1.0f / 255}, {51, 6554, 0.2f}, {128, 16448, 128.0f / 255}, {254, 32640, 254.0f / 255},
                       {255, 32768, 1.0f}}) {
    EXPECT_EQ(render16FromFile8(c.v), c.at16) << int(c.v);
    EXPECT_EQ(floatFromFile8(c.v), c.atFloat) << int(c.v);
  }
  EXPECT_EQ(render8FromFile16(65535), 255);
  EXPECT_EQ(render8FromFile16(128), 0);
  EXPECT_EQ(render8FromFile16(129), 1);  // 129 / 257 lies just above one half
}

TEST(SampleRules, FloatsAtIntegerDepthsAreClampedAndRounded) {
  struct Case {
    float f;
    std::uint32_t max, level;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Halves round up, as 0.5 * 255 = 127.5 gives 128, and NaN becomes level 0.
  for (const Case c : {Case{0.5f, 255, 128}, {0.5f, 32768, 16384}, {0.5f, 65535, 32768}, {-0.1f, 255, 0}, {1.5f, 255, 255},
                       {nan, 255, 0}, {inf, 65535, 65535}, {-inf, 65535, 0}, {1.0f / 255, 255, 1}})
    EXPECT_EQ(levelFromFloat(c.f, c.max), c.level) << c.f << " of " << c.max;
}

}  // namespace
