// qzfx on damaged, oversized and unusual input files, run as a program (and,
// where the process adds nothing, as the same code in this one): a file
// it cannot use ends the run with one line on stderr and a non-zero exit, and
// the output file is neither created nor touched; files without alpha and
// one-channel files are ordinary inputs. The files are made here, byte by byte.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cli/error.h"
#include "cli/image/image_file.h"
#include "cli/image/oiio_file.h"
#include "cli/platform/sanitizer_hooks.h"
#include "cli/render/frame_render.h"
#include "tests/cli/cli_files.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::cli;
namespace fs = std::filesystem;

void putBE32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}
void putLE32(std::string& s, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) s += static_cast<char>((v >> shift) & 0xFF);
}
void putLE64(std::string& s, std::uint64_t v) {
  for (int shift = 0; shift < 64; shift += 8) s += static_cast<char>((v >> shift) & 0xFF);
}
void putFloat(std::string& s, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  putLE32(s, bits);
}

std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void pngChunk(std::string& png, const char* type, const std::string& data) {
  putBE32(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = type + data;
  png += typed;
  putBE32(png, crc32(typed));
}

// An 8-bit PNG of the given colour type (0 grey, 2 RGB, 6 RGBA) whose pixel
// data is stored, not compressed: `rows` holds the samples row after row, as
// many whole rows as it has (fewer than `height` make a header that promises
// more than the file holds).
std::string png8(std::uint32_t width, std::uint32_t height, int colourType, const std::string& rows) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  putBE32(ihdr, width), putBE32(ihdr, height);
  ihdr += '\x08', ihdr += static_cast<char>(colourType), ihdr += std::string(3, '\0');
  pngChunk(png, "IHDR", ihdr);

  const std::size_t rowBytes = std::size_t{width} * (colourType == 0 ? 1 : colourType == 2 ? 3 : 4);
  const std::size_t rowCount = std::min<std::size_t>(height, rows.size() / rowBytes);
  std::string raw;  // each row behind filter type 0
  for (std::size_t y = 0; y < rowCount; ++y) raw += '\0' + rows.substr(y * rowBytes, rowBytes);
  std::string z = "\x78\x01";
  z += '\x01';  // the final block, stored
  z += static_cast<char>(raw.size() & 0xFF), z += static_cast<char>(raw.size() >> 8);
  z += static_cast<char>(~raw.size() & 0xFF), z += static_cast<char>((~raw.size() >> 8) & 0xFF);
  z += raw;
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  putBE32(z, (b << 16) | a);
  pngChunk(png, "IDAT", z);
  pngChunk(png, "IEND", "");
  return png;
}

// An uncompressed scanline OpenEXR file of float channels; `channels` are named
// in the file's (alphabetical) order and `values` holds, per row, each channel's
// samples in that order. `claimedHeight` above the real one makes a header that
// promises more than the file holds.
std::string exr(int width, int height, const std::vector<std::string>& channels, const std::vector<float>& values,
                int claimedHeight = 0, int claimedWidth = 0) {
  const int w = claimedWidth ? claimedWidth : width, h = claimedHeight ? claimedHeight : height;
  std::string f = "\x76\x2f\x31\x01";
  putLE32(f, 2);
  auto attribute = [&f](const char* name, const char* type, const std::string& value) {
    f += name, f += '\0', f += type, f += '\0';
    putLE32(f, static_cast<std::uint32_t>(value.size()));
    f += value;
  };
  std::string list;
  for (const std::string& c : channels) {
    list += c, list += '\0';
    putLE32(list, 2);  // float samples
    putLE32(list, 0);  // linear flag and reserved bytes
    putLE32(list, 1), putLE32(list, 1);
  }
  list += '\0';
  std::string box, centre, one;
  putLE32(box, 0), putLE32(box, 0), putLE32(box, static_cast<std::uint32_t>(w - 1)), putLE32(box, static_cast<std::uint32_t>(h - 1));
  putFloat(centre, 0), putFloat(centre, 0), putFloat(one, 1);
  attribute("channels", "chlist", list);
  attribute("compression", "compression", std::string(1, '\0'));
  attribute("dataWindow", "box2i", box);
  attribute("displayWindow", "box2i", box);
  attribute("lineOrder", "lineOrder", std::string(1, '\0'));
  attribute("pixelAspectRatio", "float", one);
  attribute("screenWindowCenter", "v2f", centre);
  attribute("screenWindowWidth", "float", one);
  f += '\0';

  const std::size_t lineBytes = 8 + channels.size() * static_cast<std::size_t>(width) * 4;
  const std::size_t firstLine = f.size() + 8 * static_cast<std::size_t>(height);
  for (int y = 0; y < height; ++y) putLE64(f, firstLine + static_cast<std::size_t>(y) * lineBytes);
  std::size_t at = 0;
  for (int y = 0; y < height; ++y) {
    putLE32(f, static_cast<std::uint32_t>(y));
    putLE32(f, static_cast<std::uint32_t>(lineBytes - 8));
    for (std::size_t i = 0; i < channels.size() * static_cast<std::size_t>(width); ++i) putFloat(f, values[at++]);
  }
  return f;
}

// A TIFF that qzfx wrote, with its header changed to claim width x height
// pixels in one strip.
std::string tiffClaiming(std::string tiff, std::uint32_t width, std::uint32_t height) {
  auto u16 = [&tiff](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(tiff[at])) | static_cast<unsigned>(static_cast<unsigned char>(tiff[at + 1])) << 8; };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (tiff.compare(0, 4, "II*\0", 4) != 0) return "";
  const std::size_t ifd = u32(4);
  for (unsigned i = 0; i < u16(ifd); ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    const unsigned tag = u16(entry);
    if (tag != 256 && tag != 257 && tag != 278) continue;  // width, height, rows per strip
    std::string field;
    field += '\x04', field += '\0';  // LONG
    putLE32(field, 1);
    putLE32(field, tag == 256 ? width : height);
    tiff.replace(entry + 2, 10, field);
  }
  return tiff;
}

class BadFiles : public ::testing::Test {
 protected:
  qz::clitest::TempFolder folder;
  fs::path file(const std::string& name) const { return folder.path() / name; }
  fs::path put(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
    return file(name);
  }
  qz::clitest::RunResult render(const fs::path& in, const fs::path& out) {
    return qz::clitest::runQzfx({"render", "Scroll", in.string(), out.string()}, folder.path());
  }
  // The same render by the same code in this process: exit code 1 and the line
  // qzfx would print when it throws.
  static qz::clitest::RunResult renderHere(const fs::path& in, const fs::path& out) {
    qz::clitest::RunResult r;
    try {
      qz::cli::render({"Scroll", in, out, {}, false, {}});
      r.exitCode = 0;
    } catch (const CliError& e) {
      r.exitCode = 1;
      r.err = std::string("qzfx: ") + e.what() + "\n";
    }
    return r;
  }
};

std::string rgbaRows(int width, int height) {
  std::string rows;
  for (int i = 0; i < width * height * 4; ++i) rows += static_cast<char>((i * 37 + 11) % 256);
  return rows;
}

TEST_F(BadFiles, UnusableFilesFailInOneLineAndLeaveTheOutputAlone) {
  const std::string good = png8(5, 4, 6, rgbaRows(5, 4));
  struct Case {
    const char* name;
    std::string bytes;
    bool needsLibrary;
    const char* says;
  };
  const char* tooLarge = "pixels are more than qzfx reads";
  std::vector<Case> cases = {
      {"cut-in-header.png", good.substr(0, 20), false, "it is cut short"},
      {"cut-in-pixels.png", good.substr(0, good.size() - 30), false, "it is cut short"},
      // A few bytes that claim 100000 x 100000 pixels: refused, not allocated.
      {"huge.png", png8(100000, 100000, 6, rgbaRows(2, 1)), false, tooLarge},
      {"huge-grey.png", png8(100000, 100000, 0, std::string(4, '\x7f')), false, tooLarge},
      {"cut.exr", exr(2, 2, {"B", "G", "R"}, std::vector<float>(12, 0.5f)).substr(0, 200), true, ""},
      {"huge.exr", exr(2, 2, {"B", "G", "R"}, std::vector<float>(12, 0.5f), 100000, 100000), true, ""},
  };
  if (libraryFormatsAvailable()) {
    writePicture(Picture(2, 2, FileDepth::U8), file("small.tif"));
    const std::string tiff = qz::clitest::readText(file("small.tif"));
    fs::remove(file("small.tif"));
    ASSERT_NE(tiffClaiming(tiff, 2, 2), "") << "the TIFF writer's byte order changed";
    // 100000 x 100000 the image library refuses itself; this many it would read.
    cases.push_back({"huge.tif", tiffClaiming(tiff, 30000, 30000), true, tooLarge});
    cases.push_back({"cut.tif", tiff.substr(0, tiff.size() / 2), true, ""});
  }

  // The first file goes through qzfx run as a program: the exit code and the
  // "qzfx: " line are the program's. The others through the same code run
  // here, which throws the one-line message the program prints.
  bool first = true;
  for (const Case& c : cases) {
    if (c.needsLibrary && !libraryFormatsAvailable()) continue;
    SCOPED_TRACE(c.name);
    const fs::path in = put(c.name, c.bytes);
    for (const bool outputExists : {false, true}) {
      SCOPED_TRACE(outputExists ? "output exists" : "no output yet");
      const fs::path out = file("out.png");
      if (outputExists) put("out.png", "previous");
      const int before = qz::clitest::fileCount(folder.path());

      const auto r = first ? render(in, out) : renderHere(in, out);
      EXPECT_EQ(r.exitCode, 1) << r.err;  // an error, not a crash or a kill
      EXPECT_EQ(r.err.rfind("qzfx: ", 0), 0u) << r.err;
      const std::string& err = r.err;
      EXPECT_NE(err.find("cannot read"), std::string::npos) << err;
      EXPECT_NE(err.find(c.name), std::string::npos) << err;
      EXPECT_NE(err.find(c.says), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_EQ(fs::exists(out), outputExists);
      if (outputExists) {
        EXPECT_EQ(qz::clitest::readText(out), "previous");
      }
      EXPECT_EQ(qz::clitest::fileCount(folder.path()), before) << "a file was left behind";
      fs::remove(out);
    }
    fs::remove(in);
    first = false;
  }
}

// Files without alpha come out opaque; one channel is grey. At 8 bits the
// samples pass exactly, at float to the bit.
TEST_F(BadFiles, FilesWithoutAlphaAndGreyFilesRenderAsOpaque) {
  const std::string grey("\x00\x01\x7f\x80\xfe\xff", 6);
  {
    const auto r = renderHere(put("grey.png", png8(3, 2, 0, grey)), file("grey-out.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Picture p = readPicture(file("grey-out.png"));
    ASSERT_EQ(p.depth, FileDepth::U8);
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    std::vector<int> want, got(p.u8.begin(), p.u8.end());
    for (unsigned char v : grey) want.insert(want.end(), {v, v, v, 255});
    EXPECT_EQ(got, want);
  }
  {
    const std::string rgb = "\x0a\x14\x1e\xc8\x64\x32";
    const auto r = renderHere(put("rgb.png", png8(2, 1, 2, rgb)), file("rgb-out.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Picture p = readPicture(file("rgb-out.png"));
    EXPECT_EQ(std::vector<int>(p.u8.begin(), p.u8.end()), (std::vector<int>{10, 20, 30, 255, 200, 100, 50, 255}));
  }
  if (!libraryFormatsAvailable()) return;

  struct Case {
    const char* name;
    std::vector<std::string> channels;
    std::vector<float> values;  // per row, each channel's samples in turn
    std::vector<float> rgba;    // what comes out
  };
  const Case cases[] = {
      {"rgb.exr", {"B", "G", "R"}, {0.75f, 0.0f, 0.5f, 1.0f, 0.25f, 0.125f},
       {0.25f, 0.5f, 0.75f, 1.0f, 0.125f, 1.0f, 0.0f, 1.0f}},
      {"y.exr", {"Y"}, {0.2f, 0.9f}, {0.2f, 0.2f, 0.2f, 1.0f, 0.9f, 0.9f, 0.9f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = file(std::string("out-") + c.name);
    const auto r = renderHere(put(c.name, exr(2, 1, c.channels, c.values)), out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Picture p = readPicture(out);
    ASSERT_EQ(p.depth, FileDepth::Float);
    ASSERT_EQ(p.width, 2);
    ASSERT_EQ(p.height, 1);
    EXPECT_EQ(std::vector<float>(p.f32.begin(), p.f32.end()), c.rgba);
  }
}

}  // namespace
