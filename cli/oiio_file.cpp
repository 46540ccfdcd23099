/*
 * Reads and writes image files through OpenImageIO, passing pictures as RGBA with straight alpha.
 * A read opens the file, checks its header, picks a sample type, decodes the raw channels and
 * spreads them into RGBA, undoing associated alpha last. A write hands the samples over as they
 * are, except for OpenEXR, which gets a premultiplied float copy. Both directions set the
 * library's threading first, and the failures they detect become a CliError naming the file.
 */
#include "cli/oiio_file.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>

#include "cli/error.h"
#include "cli/picture_limits.h"
#include "cli/quiet_stderr.h"
#include "cli/utf8_args.h"

namespace qz::cli {

namespace fs = std::filesystem;

namespace {

// The first line of the library's error text: the lines after it repeat it in
// other words.
std::string oneLine(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    // Without a newline, find gives npos and min turns it into the text's end, so the last line is
    // handled too. For "\nbad header  \nmore" the first pass finds an empty line and the second
    // returns "bad header".
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) return line;
    start = end + 1;
  }
  return "unknown error";
}

OIIO::TypeDesc typeOf(FileDepth depth) {
  switch (depth) {
    case FileDepth::U8: return OIIO::TypeDesc::UINT8;
    case FileDepth::U16: return OIIO::TypeDesc::UINT16;
    case FileDepth::Float: break;
  }
  return OIIO::TypeDesc::FLOAT;
}

// Turns interleaved samples of any channel count into RGBA; `alpha` is a channel index, or -1 to
// fill in `opaque`. `channels` must be above zero because it divides. With four channels and alpha
// at 0, colour becomes 1, 2, 3.
template <class T>
void spread(const std::vector<T>& raw, int channels, int alpha, T opaque, std::vector<T>& rgba) {
  // Colour channels are the first (up to three) that are not alpha.
  int colour[3] = {0, 0, 0}, found = 0;
  for (int c = 0; c < channels && found < 3; ++c)
    if (c != alpha) colour[found++] = c;
  // Grey with alpha at 1 finds only channel 0 and repeats it. Two colour channels also end here,
  // and the second is dropped.
  if (found < 3) colour[1] = colour[2] = colour[0];  // grey
  const std::size_t pixels = raw.size() / static_cast<std::size_t>(channels);
  rgba.resize(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    const T* in = &raw[i * static_cast<std::size_t>(channels)];
    T* out = &rgba[i * 4];
    out[0] = in[colour[0]], out[1] = in[colour[1]], out[2] = in[colour[2]];
    out[3] = alpha >= 0 ? in[alpha] : opaque;
  }
}

// `rgba` must be the vector of `picture` that belongs to `depth`: unpremultiply is given only the
// picture and has to find the samples there.
template <class T>
void readAs(OIIO::ImageInput& in, FileDepth depth, Picture& picture, const std::string& name, T opaque,
            std::vector<T>& rgba) {
  const OIIO::ImageSpec& spec = in.spec();
  std::vector<T> raw(static_cast<std::size_t>(spec.width) * static_cast<std::size_t>(spec.height) *
                     static_cast<std::size_t>(spec.nchannels));
  if (!in.read_image(0, 0, 0, spec.nchannels, typeOf(depth), raw.data()))
    throw CliError("cannot read " + name + ": " + oneLine(in.geterror()));
  // An index outside the file's channels counts as no alpha, so spread never reads past a pixel.
  const int alpha = spec.alpha_channel >= 0 && spec.alpha_channel < spec.nchannels ? spec.alpha_channel : -1;
  spread(raw, spec.nchannels, alpha, opaque, rgba);
  picture.width = spec.width, picture.height = spec.height, picture.depth = depth;
  // Asked to, the library leaves unassociated alpha as stored and says so.
  if (alpha >= 0 && spec.get_int_attribute("oiio:UnassociatedAlpha", 0) == 0) unpremultiply(picture);
}

// The image library's worker threads stay unused: reading or writing one file
// is quick next to the render, and threads inside an uninstrumented library
// only make the race checker report what it cannot see synchronised.
void singleThreadedLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    OIIO::attribute("threads", 1);
    OIIO::attribute("exr_threads", -1);
  });
}

// Scales whole-number samples to 0..1: 8-bit 51 becomes 0.2 and 16-bit 65535 becomes 1. A float
// picture is returned as a copy, values unchanged.
Picture asFloat(const Picture& p) {
  if (p.depth == FileDepth::Float) return p;
  Picture f(p.width, p.height, FileDepth::Float);
  for (std::size_t i = 0; i < f.f32.size(); ++i)
    f.f32[i] = p.depth == FileDepth::U8 ? static_cast<float>(p.u8[i]) / 255.0f : static_cast<float>(p.u16[i]) / 65535.0f;
  return f;
}

}  // namespace

bool libraryFormatsAvailable() { return true; }

Picture readWithLibrary(const fs::path& file) {
  const std::string name = utf8Of(file);
  singleThreadedLibrary();
  const QuietStderr quiet;
  OIIO::ImageSpec config;
  // Without this the library multiplies straight colours by alpha while reading, which loses
  // precision where alpha is low.
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto in = OIIO::ImageInput::open(file.string(), &config);
  if (!in) throw CliError("cannot read " + name + ": " + oneLine(OIIO::geterror()));
  const OIIO::ImageSpec& spec = in->spec();
  if (spec.deep) throw CliError("cannot read " + name + ": deep images are not supported");
  // Must come before the casts below, where a negative size would turn into a huge unsigned one.
  if (spec.width <= 0 || spec.height <= 0 || spec.nchannels <= 0)
    throw CliError("cannot read " + name + ": it holds no pixels");
  checkPictureSize(static_cast<std::uint64_t>(spec.width), static_cast<std::uint64_t>(spec.height),
                   static_cast<std::uint64_t>(spec.nchannels), name);

  Picture picture;
  try {
    if (spec.format == OIIO::TypeDesc::UINT8) {
      readAs<std::uint8_t>(*in, FileDepth::U8, picture, name, 255, picture.u8);
    } else if (spec.format == OIIO::TypeDesc::UINT16) {
      readAs<std::uint16_t>(*in, FileDepth::U16, picture, name, 65535, picture.u16);
    } else {
      // Every other sample type, such as half or 32-bit integers, is converted to float by the
      // library.
      readAs<float>(*in, FileDepth::Float, picture, name, 1.0f, picture.f32);
    }
  } catch (const std::bad_alloc&) {
    throw CliError("cannot read " + name + ": " + std::to_string(spec.width) + " x " + std::to_string(spec.height) +
                   " pixels do not fit in memory");
  }
  return picture;
}

void writeWithLibrary(const Picture& picture, const fs::path& to, const fs::path& shownAs) {
  const std::string name = utf8Of(shownAs);
  singleThreadedLibrary();
  const QuietStderr quiet;
  // The library picks the format by the name's ending, which the temporary keeps.
  auto out = OIIO::ImageOutput::create(to.string());
  if (!out) throw CliError("cannot write " + name + ": " + oneLine(OIIO::geterror()));
  // OpenEXR holds floats with associated alpha.
  const bool associated = std::string(out->format_name()) == "openexr";
  // Declared outside the branch because `source`, `data` and `pixels` may point into it until the
  // file is written.
  Picture premultiplied;
  const Picture* source = &picture;
  if (associated) {
    premultiplied = asFloat(picture);
    premultiply(premultiplied);
    source = &premultiplied;
  }
  const Picture& data = *source;

  OIIO::ImageSpec spec(data.width, data.height, 4, typeOf(data.depth));
  spec.alpha_channel = 3;
  if (!associated) spec.attribute("oiio:UnassociatedAlpha", 1);  // store the straight values as they are
  // Chosen by the depth of `data`, not of `picture`: an 8-bit picture bound for OpenEXR is float
  // by now.
  const void* pixels = data.depth == FileDepth::U8    ? static_cast<const void*>(data.u8.data())
                       : data.depth == FileDepth::U16 ? static_cast<const void*>(data.u16.data())
                                                      : static_cast<const void*>(data.f32.data());
  // Closing is part of the test because buffered output can still fail there.
  if (!out->open(to.string(), spec) || !out->write_image(typeOf(data.depth), pixels) || !out->close())
    throw CliError("cannot write " + name + ": " + oneLine(out->geterror()));
}

}  // namespace qz::cli
