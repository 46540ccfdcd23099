/*
 * Checks how pictures pass between the sample layout of files and the pixel layout of the
 * renderer. toRender and fromRender change both channel order and depth, and the tables here fix
 * the scaling, rounding and clamping for pairs of depths. The small helpers read and fill samples
 * at any depth as doubles, so one table can serve them all. Further tests cover premultiplying in
 * place and the reuse of memory blocks between pictures and images, which depends on the order in
 * which they are released.
 */
#include <memory>

#include "cli/image/picture.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz;
using cli::FileDepth;
using cli::Picture;
using host::PixelDepth;

// The three pixel types share their field names, so one template reads them all. Double holds
// 8-bit, 16-bit and float channels exactly, so comparing the results loses nothing.
template <class Pixel>
double pick(const Pixel& p, int which) {  // which: 0 alpha, 1 red, 2 green, 3 blue
  return which == 0 ? p.alpha : which == 1 ? p.red : which == 2 ? p.green : p.blue;
}

double channel(const host::Image& image, int x, int y, int which) {
  switch (image.depth()) {
    case PixelDepth::U8: return pick(image.at<PF_Pixel8>(x, y), which);
    case PixelDepth::U16: return pick(image.at<PF_Pixel16>(x, y), which);
    // Leaves the switch for the return below it, which gives the function a return on all paths
    // without a default case.
    case PixelDepth::F32: break;
  }
  return pick(image.at<PF_PixelFloat>(x, y), which);
}

// Goes over all three sample vectors instead of asking for the depth; a loop over an empty vector
// does nothing.
void setAll(Picture& p, double v) {
  for (auto& s : p.u8) s = static_cast<std::uint8_t>(v);
  for (auto& s : p.u16) s = static_cast<std::uint16_t>(v);
  for (auto& s : p.f32) s = static_cast<float>(v);
}

double sampleAt(const Picture& p, std::size_t i) {
  switch (p.depth) {
    case FileDepth::U8: return p.u8[i];
    case FileDepth::U16: return p.u16[i];
    case FileDepth::Float: break;
  }
  return p.f32[i];
}

TEST(Picture, FileSamplesLandInTheHostsChannelOrder) {
  Picture p(2, 2, FileDepth::U8);
  // The 16 samples run from 10 to 25 and no two are equal, so a swap of channels, pixels or rows
  // shows up.
  for (std::size_t i = 0; i < p.u8.size(); ++i) p.u8[i] = static_cast<std::uint8_t>(10 + i);
  const host::Image image = cli::toRender(p, PixelDepth::U8);
  ASSERT_EQ(image.width(), 2);
  ASSERT_EQ(image.height(), 2);
  // File order is red, green, blue, alpha; the host's is alpha, red, green, blue.
  EXPECT_EQ(image.at<PF_Pixel8>(0, 0), (PF_Pixel8{13, 10, 11, 12}));
  EXPECT_EQ(image.at<PF_Pixel8>(1, 0), (PF_Pixel8{17, 14, 15, 16}));
  EXPECT_EQ(image.at<PF_Pixel8>(0, 1), (PF_Pixel8{21, 18, 19, 20}));
  EXPECT_EQ(image.at<PF_Pixel8>(1, 1), (PF_Pixel8{25, 22, 23, 24}));
  const Picture back = cli::fromRender(image, FileDepth::U8);
  EXPECT_EQ(back.u8, p.u8);
}

TEST(Picture, SamplesMoveBetweenFileAndRenderDepthsByTheRules) {
  struct Case {
    FileDepth file;
    PixelDepth render;
    double sample, channel;
  };
  // Full scale is 255 or 65535 in files, but 32768 in a 16-bit render. Sample 1 of 255 becomes
  // 32768 / 255 = 128.5, rounded to 129; sample 3 of 65535 becomes 1.50002, rounded to 2. Going to
  // float keeps negative values, while going to integers clamps, so 2.0 ends at 255. The
  // comparison is exact, which is why the float cases expect 0.3f and not 0.3.
  const Case cases[] = {
      {FileDepth::U8, PixelDepth::U8, 77, 77},           {FileDepth::U8, PixelDepth::U16, 1, 129},
      {FileDepth::U8, PixelDepth::F32, 51, 51.0f / 255}, {FileDepth::U16, PixelDepth::U16, 65535, 32768},
      {FileDepth::U16, PixelDepth::U16, 3, 2},           {FileDepth::U16, PixelDepth::U8, 129, 1},
      {FileDepth::U16, PixelDepth::F32, 65535, 1},       {FileDepth::Float, PixelDepth::F32, 0.3f, 0.3f},
      {FileDepth::Float, PixelDepth::F32, -2.5f, -2.5f}, {FileDepth::Float, PixelDepth::U16, 0.5, 16384},
      {FileDepth::Float, PixelDepth::U8, 2.0, 255},
  };
  for (const Case& c : cases) {
    Picture p(1, 1, c.file);
    setAll(p, c.sample);
    const host::Image image = cli::toRender(p, c.render);
    // Alpha is converted by the same rule as the colours.
    for (int which = 0; which < 4; ++which)
      EXPECT_EQ(channel(image, 0, 0, which), c.channel) << "sample " << c.sample << " at " << int(c.render) << " bits";
  }
}

TEST(Picture, RenderChannelsBecomeFileSamplesByTheRules) {
  struct Case {
    PixelDepth render;
    FileDepth file;
    double channel, sample;
  };
  // The way back scales by 65535 / 32768, so channel 1 gives 1.99997, rounded to 2, and a float
  // 0.5 gives 32767.5, rounded to 32768.
  const Case cases[] = {
      {PixelDepth::U8, FileDepth::U8, 77, 77},          {PixelDepth::U16, FileDepth::U16, 1, 2},
      {PixelDepth::U16, FileDepth::U16, 32768, 65535},  {PixelDepth::U8, FileDepth::U16, 255, 65535},
      {PixelDepth::F32, FileDepth::U16, 0.5, 32768},    {PixelDepth::F32, FileDepth::Float, -0.25, -0.25},
      {PixelDepth::U16, FileDepth::Float, 16384, 0.5},  {PixelDepth::U8, FileDepth::Float, 255, 1},
      {PixelDepth::U16, FileDepth::U8, 32768, 255},
  };
  for (const Case& c : cases) {
    host::Image image(1, 1, c.render);
    switch (c.render) {
      case PixelDepth::U8: image.at<PF_Pixel8>(0, 0) = {A_u_char(c.channel), A_u_char(c.channel), A_u_char(c.channel), A_u_char(c.channel)}; break;
      case PixelDepth::U16: image.at<PF_Pixel16>(0, 0) = {A_u_short(c.channel), A_u_short(c.channel), A_u_short(c.channel), A_u_short(c.channel)}; break;
      case PixelDepth::F32: image.at<PF_PixelFloat>(0, 0) = {float(c.channel), float(c.channel), float(c.channel), float(c.channel)}; break;
    }
    const Picture p = cli::fromRender(image, c.file);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(sampleAt(p, i), c.sample) << "channel " << c.channel;
  }
}

TEST(Picture, PremultiplyAndBack) {
  Picture f(2, 1, FileDepth::Float);
  // The first pixel has alpha 0.5 and values that halve exactly, so plain equality works: 0.25
  // becomes 0.125 and returns to 0.25. The second has alpha 0, so premultiplying wipes its colour
  // and dividing cannot bring it back.
  f.f32 = {0.5f, 0.25f, 1.0f, 0.5f, 0.3f, 0.6f, 0.9f, 0.0f};
  Picture pre = f;
  cli::premultiply(pre);
  EXPECT_EQ(pre.f32, (qz::cli::Samples<float>{0.25f, 0.125f, 0.5f, 0.5f, 0, 0, 0, 0}));
  cli::unpremultiply(pre);
  EXPECT_EQ(pre.f32, (qz::cli::Samples<float>{0.5f, 0.25f, 1.0f, 0.5f, 0, 0, 0, 0}));
  // Colour under zero alpha cannot be divided out; it is kept as stored.
  Picture glow(1, 1, FileDepth::Float);
  glow.f32 = {0.2f, 0.4f, 0.6f, 0.0f};
  cli::unpremultiply(glow);
  EXPECT_EQ(glow.f32, (qz::cli::Samples<float>{0.2f, 0.4f, 0.6f, 0.0f}));

  Picture u(2, 1, FileDepth::U8);
  // Each colour is multiplied by 255 and divided by alpha: 64 * 255 / 128 = 127.5 gives 128, and
  // 10 * 255 / 100 = 25.5 gives 26. 200 under alpha 100 would be 510 and is held at 255. Alpha
  // itself stays.
  u.u8 = {64, 32, 0, 128, 200, 10, 0, 100};
  cli::unpremultiply(u);
  EXPECT_EQ(u.u8, (qz::cli::Samples<std::uint8_t>{128, 64, 0, 128, 255, 26, 0, 100}));
}

}  // namespace

namespace {

// A file's picture and the render's images take turns with the same frame
// blocks, so a frame costs two of them at any time, not three.
const void* samplesOf(const Picture& p) {
  return p.depth == FileDepth::U8    ? static_cast<const void*>(p.u8.data())
         : p.depth == FileDepth::U16 ? static_cast<const void*>(p.u16.data())
                                     : static_cast<const void*>(p.f32.data());
}

TEST(Picture, ItsSamplesAndARenderImageTakeTurnsWithOneBlock) {
  for (const FileDepth d : {FileDepth::U8, FileDepth::U16, FileDepth::Float}) {
    SCOPED_TRACE(static_cast<int>(d));
    const PixelDepth depth = cli::renderDepthOf(d);
    auto read = std::make_unique<Picture>(640, 360, d, Picture::Contents::Unset);
    // The address is kept for comparison and is not read through once the picture is gone.
    const void* block = samplesOf(*read);
    auto input = std::make_unique<host::Image>(640, 360, depth);
    // The picture must go before the output is made, and the input must still be alive then, so
    // that the picture's block is the one free to be taken.
    read.reset();
    const host::Image output(640, 360, depth);
    EXPECT_EQ(static_cast<const void*>(output.rowData(0)), block) << "the output took the picture's block";
    const void* inputBlock = input->rowData(0);
    // Releasing the input first gives fromRender a free block for its samples; the output still
    // holds the other one.
    input.reset();
    const Picture written = cli::fromRender(output, d);
    EXPECT_EQ(samplesOf(written), inputBlock) << "the written picture took the input image's block";
  }
}

}  // namespace
