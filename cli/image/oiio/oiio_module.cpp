// qzfx_oiio.so: files through the image library, samples as the file stores
// them. The program decides what the samples mean (straight or associated
// alpha, how large a picture it holds) and silences stderr around each call.
#include "cli/image/oiio_module.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// The first line of the library's error text: the lines after it repeat it in
// other words.
std::string oneLine(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) return line;
    start = end + 1;
  }
  return "unknown error";
}

// A failure with its reason for the caller, thrown inside the module only.
struct Failure {
  std::string reason;
};

OIIO::TypeDesc typeOf(int type) {
  switch (type) {
    case QZFX_SAMPLE_U8: return OIIO::TypeDesc::UINT8;
    case QZFX_SAMPLE_U16: return OIIO::TypeDesc::UINT16;
    default: break;
  }
  return OIIO::TypeDesc::FLOAT;
}

// Where the samples of a read go: the picture's rows of four channels.
struct Target {
  unsigned char* rgba;
  OIIO::TypeDesc type;
  int width;
  std::size_t sampleBytes() const { return type.size(); }
  std::size_t rowBytes() const { return static_cast<std::size_t>(width) * 4 * sampleBytes(); }
};

// The file's channel behind each of red, green, blue and alpha: the first (up
// to three) channels that are not alpha, the first repeated for grey; -1 for
// an alpha the file does not have.
struct ChannelMap {
  int from[4];
  explicit ChannelMap(const OIIO::ImageSpec& spec) {
    const int alpha = spec.alpha_channel >= 0 && spec.alpha_channel < spec.nchannels ? spec.alpha_channel : -1;
    int colour[3] = {0, 0, 0}, found = 0;
    for (int c = 0; c < spec.nchannels && found < 3; ++c)
      if (c != alpha) colour[found++] = c;
    if (found < 3) colour[1] = colour[2] = colour[0];
    from[0] = colour[0], from[1] = colour[1], from[2] = colour[2], from[3] = alpha;
  }
};

// A block of native pixels, `rowStride` bytes from row to row, converted into
// the picture at (x, y), `width` x `height` pixels. Each channel is converted
// on its own, so channels stored at different types come out alike.
void place(const OIIO::ImageSpec& spec, const ChannelMap& map, const unsigned char* native, std::size_t rowStride, int x,
           int y, int width, int height, const Target& to) {
  const auto pixelBytes = static_cast<OIIO::stride_t>(spec.pixel_bytes(true));
  const std::size_t s = to.sampleBytes();
  unsigned char* corner = to.rgba + static_cast<std::size_t>(y) * to.rowBytes() + static_cast<std::size_t>(x) * 4 * s;
  for (int k = 0; k < 4; ++k) {
    unsigned char* out = corner + static_cast<std::size_t>(k) * s;
    const int c = map.from[k];
    if (c < 0) {
      // No alpha: opaque, whatever the type.
      const float one = 1.0f;
      unsigned char opaque[4];
      OIIO::convert_pixel_values(OIIO::TypeDesc::FLOAT, &one, to.type, opaque, 1);
      for (int r = 0; r < height; ++r)
        for (int i = 0; i < width; ++i)
          std::memcpy(out + static_cast<std::size_t>(r) * to.rowBytes() + static_cast<std::size_t>(i) * 4 * s, opaque, s);
      continue;
    }
    const unsigned char* in = native + spec.pixel_bytes(0, c, true);
    if (!OIIO::convert_image(1, width, height, 1, in, spec.channelformat(c), pixelBytes,
                             static_cast<OIIO::stride_t>(rowStride), OIIO::AutoStride, out, to.type,
                             static_cast<OIIO::stride_t>(4 * s), static_cast<OIIO::stride_t>(to.rowBytes()),
                             OIIO::AutoStride))
      throw Failure{"cannot convert its " + std::string(spec.channelformat(c).c_str()) + " samples"};
  }
}

// The rows of an OpenEXR file's chunks, from the compression the library names.
int exrChunkRows(const OIIO::ImageSpec& spec) {
  static const char* const names[] = {"none", "rle", "zips", "zip", "piz", "pxr24", "b44", "b44a", "dwaa", "dwab"};
  std::string name = spec.get_string_attribute("compression", "none");
  name = name.substr(0, name.find(':'));  // "dwaa:45": the level is not the kind
  for (int i = 0; i < static_cast<int>(std::size(names)); ++i)
    if (name == names[i]) return qzfxExrChunkRows(i);
  return 256;  // a kind this reader does not know: the most rows OpenEXR decodes at once
}

QzfxLayout layoutOf(const OIIO::ImageInput& in, const OIIO::ImageSpec& spec, int type) {
  QzfxLayout l{};
  l.width = spec.width, l.height = spec.height, l.channels = spec.nchannels;
  l.pixelBytes = spec.pixel_bytes(true);
  l.type = type;
  // OpenEXR decodes whole chunks; libtiff a strip row by row, and the other
  // readers a row at a time.
  l.chunkRows = std::string(in.format_name()) == "openexr" ? exrChunkRows(spec) : 1;
  if (spec.tile_width > 0 || spec.tile_height > 0) {
    if (spec.tile_width <= 0 || spec.tile_height <= 0) throw Failure{"its tiles have no size"};
    l.tileWidth = spec.tile_width, l.tileHeight = spec.tile_height;
  } else {
    l.bandRows = qzfxBandRows(l.chunkRows);
  }
  return l;
}

// The pixels as the file stores them, a band of rows or a tile at a time, each
// converted into the program's picture: the library never holds the image
// whole, nor in another type.
void readPixels(OIIO::ImageInput& in, const OIIO::ImageSpec& spec, const QzfxLayout& layout, const Target& to) {
  const ChannelMap map(spec);
  const std::size_t pixelBytes = spec.pixel_bytes(true);
  auto failed = [&] { return Failure{oneLine(in.geterror())}; };
  if (layout.tileWidth > 0) {
    const int tw = layout.tileWidth, th = layout.tileHeight;
    std::vector<unsigned char> tile(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th) * pixelBytes);
    for (int y = 0; y < spec.height; y += th)
      for (int x = 0; x < spec.width; x += tw) {
        if (!in.read_native_tile(0, 0, spec.x + x, spec.y + y, spec.z, tile.data())) throw failed();
        place(spec, map, tile.data(), static_cast<std::size_t>(tw) * pixelBytes, x, y, std::min(tw, spec.width - x),
              std::min(th, spec.height - y), to);
      }
    return;
  }
  const int rows = std::min(layout.bandRows, spec.height);
  const std::size_t rowBytes = static_cast<std::size_t>(spec.width) * pixelBytes;
  std::vector<unsigned char> band(static_cast<std::size_t>(rows) * rowBytes);
  for (int y = 0; y < spec.height; y += rows) {
    const int n = std::min(rows, spec.height - y);
    if (!in.read_native_scanlines(0, 0, spec.y + y, spec.y + y + n, spec.z, 0, spec.nchannels, band.data()))
      throw failed();
    place(spec, map, band.data(), rowBytes, 0, y, spec.width, n, to);
  }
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

void read(const char* path, const QzfxOiioCaller& caller, QzfxPixels& picture) {
  singleThreadedLibrary();
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto in = OIIO::ImageInput::open(path, &config);
  if (!in) throw Failure{oneLine(OIIO::geterror())};
  const OIIO::ImageSpec spec = in->spec();
  if (spec.deep) throw Failure{"deep images are not supported"};
  if (spec.width <= 0 || spec.height <= 0 || spec.nchannels <= 0) throw Failure{"it holds no pixels"};
  if (spec.depth > 1) throw Failure{"it holds a volume of " + std::to_string(spec.depth) + " slices, not a picture"};
  const int type = spec.format == OIIO::TypeDesc::UINT8    ? QZFX_SAMPLE_U8
                   : spec.format == OIIO::TypeDesc::UINT16 ? QZFX_SAMPLE_U16
                                                           : QZFX_SAMPLE_FLOAT;
  const QzfxLayout layout = layoutOf(*in, spec, type);
  // The program checks what reading takes before anything is set aside for the pixels.
  void* rgba = caller.storage(caller.context, &layout);
  if (!rgba) throw Failure{};
  try {
    readPixels(*in, spec, layout, {static_cast<unsigned char*>(rgba), typeOf(type), spec.width});
  } catch (const std::bad_alloc&) {
    throw Failure{std::to_string(spec.width) + " x " + std::to_string(spec.height) + " pixels do not fit in memory"};
  }
  picture.width = spec.width, picture.height = spec.height, picture.type = type;
  // Asked to, the library leaves unassociated alpha as stored and says so.
  picture.associated = ChannelMap(spec).from[3] >= 0 && spec.get_int_attribute("oiio:UnassociatedAlpha", 0) == 0;
}

// Rows a write hands the library at once.
constexpr int kWriteRows = 64;

void write(const char* path, const QzfxPixels& picture, const QzfxOiioCaller& caller) {
  singleThreadedLibrary();
  // The library picks the format by the name's ending, which the temporary keeps.
  auto out = OIIO::ImageOutput::create(path);
  if (!out) throw Failure{oneLine(OIIO::geterror())};
  const OIIO::TypeDesc type = typeOf(picture.type);
  OIIO::ImageSpec spec(picture.width, picture.height, 4, type);
  spec.alpha_channel = 3;
  if (!picture.associated) spec.attribute("oiio:UnassociatedAlpha", 1);  // store the straight values as they are
  if (!out->open(path, spec)) throw Failure{oneLine(out->geterror())};
  // A band at a time from the program, which converts as it goes: the file's
  // samples are never held whole a second time.
  const int rows = std::min(kWriteRows, std::max(picture.height, 1));
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4 * type.size();
  std::vector<unsigned char> band(static_cast<std::size_t>(rows) * rowBytes);
  for (int y = 0; y < picture.height; y += rows) {
    const int n = std::min(rows, picture.height - y);
    caller.rows(caller.context, y, n, band.data());
    if (!out->write_scanlines(y, y + n, 0, type, band.data())) throw Failure{oneLine(out->geterror())};
  }
  if (!out->close()) throw Failure{oneLine(out->geterror())};
}

// Nothing is thrown across the interface: every failure becomes a reason.
template <class F>
int guarded(const QzfxOiioCaller& caller, F f) {
  try {
    f();
    return 1;
  } catch (const Failure& failure) {
    if (!failure.reason.empty()) caller.fail(caller.context, failure.reason.c_str());
  } catch (const std::bad_alloc&) {
    caller.fail(caller.context, "out of memory");
  } catch (const std::exception& e) {
    caller.fail(caller.context, oneLine(e.what()).c_str());
  } catch (...) {
    caller.fail(caller.context, "unknown error in the image library");
  }
  return 0;
}

int readFile(const char* path, QzfxPixels* picture, const QzfxOiioCaller* caller) {
  return guarded(*caller, [&] { read(path, *caller, *picture); });
}

int writeFile(const char* path, const QzfxPixels* picture, const QzfxOiioCaller* caller) {
  return guarded(*caller, [&] { write(path, *picture, *caller); });
}

constexpr QzfxOiioModule kModule{QZFX_OIIO_MODULE_VERSION, readFile, writeFile};

}  // namespace

extern "C" __attribute__((visibility("default"))) const QzfxOiioModule* qzfx_oiio_module() { return &kModule; }
