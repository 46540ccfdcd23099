/*
 * Checks that pictures pass through files without losing samples, and that failures end in a
 * one-line error and leave no debris. Fixed PNG bytes are put into a temporary folder and read
 * with readPicture, which tests the reader without the writer; after that, generated pictures go
 * through writePicture and back. The OpenEXR test looks at the stored samples directly, because a
 * round trip alone cannot show whether colour was multiplied by alpha. Cases that need the image
 * library depend on libraryFormatsAvailable or QZ_HAVE_OPENIMAGEIO, so the PNG cases run in builds
 * without it.
 */
#include <cctype>
#include <fstream>

#include "cli/error.h"
#include "cli/image/atomic_output.h"
#include "cli/image/image_file.h"
#include "cli/image/oiio_file.h"
#include "cli/platform/sanitizer_hooks.h"
#include "tests/cli/cli_files.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::cli;
namespace fs = std::filesystem;

// Small PNG files made by hand, byte by byte, so reading is checked against
// what the file holds rather than against our own writer.
const unsigned char kRgba8[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x38, 0x91, 0x62, 0xd4, 0xc0, 0x25, 0x22, 0xc7, 0x00, 0x00, 0x0d, 0x51, 0x02, 0x1b, 0xcf, 0xa8, 0xbc, 0x2b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// A PNG chunk carries a checksum over its contents, so a byte changed in one of these arrays needs
// a new checksum too, and the expected samples in ReadsPngSamplesAsStored have to follow.
const unsigned char kRgba16[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x10, 0x06, 0x00, 0x00, 0x00, 0xa4, 0xb2, 0xa3, 0xc9, 0x00, 0x00, 0x00, 0x19, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xff, 0x9f, 0x81, 0xb1, 0x81, 0x61, 0x8e, 0x83, 0x81, 0x25, 0x03, 0xc3, 0xff, 0x7f, 0x0c, 0x8c, 0x00, 0x37, 0x5d, 0x05, 0xc3, 0x64, 0xa2, 0x96, 0x85, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
const unsigned char kGreyAlpha8[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x04, 0x00, 0x00, 0x00, 0x5e, 0x2b, 0xb7, 0x01, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf0, 0x3d, 0xf1, 0x9f, 0x01, 0x00, 0x05, 0x8f, 0x02, 0x15, 0x71, 0xce, 0x8c, 0xf9, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
const unsigned char kRgb8[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x16, 0xe3, 0x21, 0x70, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x60, 0x64, 0x62, 0x66, 0xf8, 0xf5, 0xfb, 0x0f, 0x00, 0x06, 0x0a, 0x02, 0xf8, 0xa4, 0x29, 0x76, 0x42, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
const unsigned char kGrey16[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x10, 0x00, 0x00, 0x00, 0x00, 0x81, 0xd9, 0xfc, 0x15, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x60, 0xd4, 0xf9, 0xfb, 0x02, 0x00, 0x03, 0x6f, 0x02, 0x13, 0x69, 0x92, 0x18, 0x04, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// Palette entries 1 and 0, entry 0 half transparent (a tRNS chunk); 1-bit grey 1, 0, 1.
const unsigned char kPalette8[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x03, 0x00, 0x00, 0x00, 0xc3, 0xfc, 0x8f, 0xb8, 0x00, 0x00, 0x00, 0x06, 0x50, 0x4c, 0x54, 0x45, 0x0a, 0x14, 0x1e, 0xc8, 0x64, 0x32, 0x77, 0xa0, 0xb3, 0x9c, 0x00, 0x00, 0x00, 0x01, 0x74, 0x52, 0x4e, 0x53, 0x80, 0xad, 0x5e, 0x5b, 0x46, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x60, 0x64, 0x00, 0x00, 0x00, 0x05, 0x00, 0x02, 0x42, 0xc2, 0x44, 0x9f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
const unsigned char kGrey1[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x33, 0x9b, 0x29, 0x19, 0x00, 0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x58, 0x00, 0x00, 0x00, 0xa2, 0x00, 0xa1, 0x71, 0x05, 0xcb, 0x41, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

bool namesPng(std::string name) {
  // std::tolower is undefined for negative values other than EOF, and a plain char may be
  // negative, hence the step through unsigned char. The name is taken by value, so the caller's
  // text keeps its case.
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // The size test must come first: on a shorter name, size() - 4 would wrap around and compare
  // would throw. A bare ".png" has exactly four characters and does not count as a PNG name.
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

// GoogleTest builds a new fixture for each test, so files put into the folder by one test are not
// there for the next. OutputAppearsWholeOrNotAtAll relies on this when it counts the files.
class ImageFile : public ::testing::Test {
 protected:
  qz::clitest::TempFolder folder;
  // The size is separate from the array so that a test can write only the first part of a file, as
  // the cut.png case does.
  fs::path put(const std::string& name, const unsigned char* bytes, std::size_t size) {
    const fs::path file = folder.path() / name;
    // Binary mode stops platforms that translate line ends from altering the bytes. The unnamed
    // stream is destroyed at the end of the statement, so the file is flushed and closed before
    // its path is returned.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    return file;
  }
  // Deduces the length from the array type, so the whole array is written; for one initialised
  // from a string literal that includes the terminating zero.
  template <std::size_t N>
  fs::path put(const std::string& name, const unsigned char (&bytes)[N]) {
    return put(name, bytes, N);
  }
};

TEST_F(ImageFile, ReadsPngSamplesAsStored) {
  struct Case {
    const char* name;
    fs::path file;
    FileDepth depth;
    int width, height;
    std::vector<double> rgba;
  };
  // Whatever the file stores, four samples a pixel are expected, in the order R, G, B, A. Grey 300
  // becomes 300, 300, 300, a missing alpha becomes the largest value of the depth (255 or 65535),
  // palette entries are looked up, and 1-bit grey is stretched to 0 and 255.
  const Case cases[] = {
      // Straight alpha stays straight: nothing is multiplied in, colour under alpha 0 survives.
      {"rgba8", put("rgba8.png", kRgba8), FileDepth::U8, 2, 1, {200, 100, 50, 128, 10, 20, 30, 0}},
      {"rgba16", put("rgba16.png", kRgba16), FileDepth::U16, 2, 1, {65535, 1, 32768, 40000, 12345, 0, 65534, 1}},
      {"grey+alpha", put("ga8.png", kGreyAlpha8), FileDepth::U8, 2, 1, {77, 77, 77, 200, 255, 255, 255, 0}},
      {"rgb", put("rgb8.png", kRgb8), FileDepth::U8, 1, 2, {1, 2, 3, 255, 250, 251, 252, 255}},
      {"grey16", put("grey16.png", kGrey16), FileDepth::U16, 2, 1, {300, 300, 300, 65535, 65000, 65000, 65000, 65535}},
      {"palette", put("palette.png", kPalette8), FileDepth::U8, 2, 1, {200, 100, 50, 255, 10, 20, 30, 128}},
      {"grey1", put("grey1.png", kGrey1), FileDepth::U8, 3, 1, {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
      // Known by its signature, not its name.
      {"png named .tif", put("rgb8.tif", kRgb8), FileDepth::U8, 1, 2, {1, 2, 3, 255, 250, 251, 252, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture p = readPicture(c.file);
    // A wrong depth ends the test here, because the code below chooses between p.u8 and p.u16 by
    // the expected depth.
    ASSERT_EQ(p.depth, c.depth);
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    std::vector<double> got;
    // A double holds every 8-bit and 16-bit value exactly, so one list type serves both depths and
    // the comparison needs no tolerance.
    if (c.depth == FileDepth::U8) got.assign(p.u8.begin(), p.u8.end());
    else got.assign(p.u16.begin(), p.u16.end());
    EXPECT_EQ(got, c.rgba);
  }
}

TEST_F(ImageFile, WrittenFilesReadBackUnchanged) {
  struct Case {
    const char* name;
    FileDepth depth;
  };
  for (const Case c : {Case{"a.png", FileDepth::U8}, {"b.png", FileDepth::U16}, {"c.tif", FileDepth::U8},
                       {"d.tiff", FileDepth::U16}, {"e.tif", FileDepth::Float}, {"f.exr", FileDepth::Float}}) {
    SCOPED_TRACE(c.name);
    // Passes over single cases instead of skipping the test, so the PNG round trips still run
    // without the image library.
    if (!namesPng(c.name) && !libraryFormatsAvailable()) continue;  // TIFF and OpenEXR: not in the Windows build
    Picture p(5, 3, c.depth);
    for (std::size_t i = 0; i < p.samples(); ++i) {
      const bool alpha = i % 4 == 3;
      // The factors make neighbouring samples differ, so swapped channels or shifted rows would
      // show: sample 4 is 212 and sample 5 is 265 % 256 = 9.
      if (c.depth == FileDepth::U8) p.u8[i] = static_cast<std::uint8_t>(alpha ? (i * 37) % 256 : (i * 53) % 256);
      // The values use both bytes of a sample, so a wrong byte order would show too. Sample 16
      // wraps: 16 * 4099 + 1 = 65585, which becomes 49.
      if (c.depth == FileDepth::U16) p.u16[i] = static_cast<std::uint16_t>((i * 4099 + 1) % 65536);
      // Alpha above 0 and dyadic values, so dividing by alpha after multiplying is exact.
      if (c.depth == FileDepth::Float) p.f32[i] = alpha ? 0.25f + 0.25f * float(i % 3) : float(i % 7) / 8.0f;
    }
    writePicture(p, folder.path() / c.name);
    const Picture back = readPicture(folder.path() / c.name);
    ASSERT_EQ(back.depth, c.depth);
    ASSERT_EQ(back.width, 5);
    ASSERT_EQ(back.height, 3);
    EXPECT_EQ(back.u8, p.u8);
    EXPECT_EQ(back.u16, p.u16);
    EXPECT_EQ(back.f32, p.f32);
  }
}

TEST_F(ImageFile, ExrHoldsAssociatedAlpha) {
#if !QZ_HAVE_OPENIMAGEIO
  GTEST_SKIP() << "OpenEXR is not available in the Windows build";
#else
  Picture p(2, 1, FileDepth::Float);
  p.f32 = {0.5f, 1.0f, 0.25f, 0.5f, 0.8f, 0.6f, 0.4f, 0.0f};
  const fs::path file = folder.path() / "x.exr";
  writePicture(p, file);
  // readPicture divides alpha out again, so it would return the same colours whether or not the
  // file holds them multiplied. This call gives the samples as stored.
  const StoredPicture stored = readStoredWithLibrary(file);
  EXPECT_TRUE(stored.associated);
  ASSERT_EQ(stored.picture.depth, FileDepth::Float);
  // At alpha 0.5 the colour 0.5, 1, 0.25 is stored as half of each. At alpha 0 the colour 0.8,
  // 0.6, 0.4 becomes 0 and cannot be recovered, unlike in PNG, where it survives.
  EXPECT_EQ(stored.picture.f32, (Samples<float>{0.25f, 0.5f, 0.125f, 0.5f, 0, 0, 0, 0}));
  // An 8-bit picture written as EXR is widened before the multiply.
  Picture q(1, 1, FileDepth::U8);
  // Each sample is divided by 255, so 51 becomes about 0.2. Alpha 255 becomes 1, which makes the
  // multiply and the later divide leave the colour unchanged.
  q.u8 = {255, 51, 0, 255};
  writePicture(q, file);
  const Picture back = readPicture(file);
  EXPECT_EQ(back.f32, (Samples<float>{1.0f, 51.0f / 255, 0, 1.0f}));
#endif
}

TEST_F(ImageFile, OutputDepthFollowsTheRenderWhereTheFormatAllows) {
  struct Case {
    const char* name;
    qz::host::PixelDepth render;
    FileDepth file;
  };
  using qz::host::PixelDepth;
  // PNG has no float samples, so an F32 render falls back to U16. TIFF keeps the depth of the
  // render in both cases here, and OpenEXR is written as float even for a U8 render.
  for (const Case c : {Case{"o.png", PixelDepth::U8, FileDepth::U8}, {"o.PNG", PixelDepth::U16, FileDepth::U16},
                       {"o.png", PixelDepth::F32, FileDepth::U16}, {"o.tif", PixelDepth::F32, FileDepth::Float},
                       {"o.tiff", PixelDepth::U16, FileDepth::U16}, {"o.exr", PixelDepth::U8, FileDepth::Float}}) {
    if (namesPng(c.name) || libraryFormatsAvailable())
      EXPECT_EQ(outputDepthFor(c.name, c.render), c.file) << c.name << " at " << int(c.render);
    else
      EXPECT_THROW(outputDepthFor(c.name, c.render), CliError) << c.name << ": not in this build";
  }
  // An unknown ending and a missing one are both errors; no default format steps in.
  EXPECT_THROW(outputDepthFor("o.jpg", PixelDepth::U8), CliError);
  EXPECT_THROW(outputDepthFor("noending", PixelDepth::U8), CliError);
}

TEST_F(ImageFile, UnreadableFilesAreClearErrors) {
  const unsigned char junk[] = "this is not an image at all";
  struct Case {
    fs::path file;
    const char* says;
  };
  // Dropping the last 20 bytes leaves the PNG signature in place, so cut.png is recognised as PNG
  // and has to fail during decoding, whereas junk.png has no known signature at all.
  const Case cases[] = {
      {folder.path() / "missing.png", "no such file"},
      {put("junk.png", junk), "junk.png"},
      {put("cut.png", kRgba8, sizeof kRgba8 - 20), "cut.png"},
      {folder.path(), "folder"},
  };
  for (const Case& c : cases) {
    try {
      readPicture(c.file);
      ADD_FAILURE() << c.file << " was read";
    } catch (const CliError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

TEST_F(ImageFile, OutputAppearsWholeOrNotAtAll) {
  const fs::path target = folder.path() / "keep.png";
  std::ofstream(target) << "old";
  {
    // The inner braces matter: the destructor has to run before the checks that follow, since it
    // is what removes the temporary file when commit was not called.
    AtomicOutput out(target);
    EXPECT_EQ(out.temporary().parent_path(), target.parent_path());
    // The ending is kept so that code choosing a format by name, as outputDepthFor does, sees the
    // same format for the temporary file as for the target.
    EXPECT_EQ(out.temporary().extension(), ".png");
    std::ofstream(out.temporary()) << "half";
  }  // dropped without commit
  EXPECT_EQ(qz::clitest::readText(target), "old");
  EXPECT_EQ(qz::clitest::fileCount(folder.path()), 1);
  {
    AtomicOutput out(target);
    // The unnamed stream closes at the end of this statement, so the content is complete on disk
    // before commit puts it in place of the target.
    std::ofstream(out.temporary()) << "new";
    out.commit();
  }
  EXPECT_EQ(qz::clitest::readText(target), "new");
  EXPECT_EQ(qz::clitest::fileCount(folder.path()), 1);

  // A write that fails leaves neither a changed target nor a temporary file.
  Picture p(1, 1, FileDepth::U8);
  // The parent folder does not exist, so the write cannot start. The count of 1 afterwards is
  // keep.png from the steps above.
  EXPECT_THROW(writePicture(p, folder.path() / "no-such-folder" / "x.png"), CliError);
  EXPECT_EQ(qz::clitest::fileCount(folder.path()), 1);
}

}  // namespace
