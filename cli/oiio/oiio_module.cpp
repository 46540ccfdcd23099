// qzfx_oiio.so: files through the image library, samples as the file stores
// them. The program decides what the samples mean (straight or associated
// alpha, how large a picture it holds) and silences stderr around each call.
#include "cli/oiio_module.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cstdint>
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

template <class T>
void spread(const std::vector<T>& raw, int channels, int alpha, T opaque, T* rgba) {
  // Colour channels are the first (up to three) that are not alpha.
  int colour[3] = {0, 0, 0}, found = 0;
  for (int c = 0; c < channels && found < 3; ++c)
    if (c != alpha) colour[found++] = c;
  if (found < 3) colour[1] = colour[2] = colour[0];  // grey
  const std::size_t pixels = raw.size() / static_cast<std::size_t>(channels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const T* in = &raw[i * static_cast<std::size_t>(channels)];
    T* out = &rgba[i * 4];
    out[0] = in[colour[0]], out[1] = in[colour[1]], out[2] = in[colour[2]];
    out[3] = alpha >= 0 ? in[alpha] : opaque;
  }
}

template <class T>
void readAs(OIIO::ImageInput& in, int type, T opaque, const QzfxOiioCaller& caller, QzfxPixels& picture) {
  const OIIO::ImageSpec& spec = in.spec();
  // The program checks the size before anything is set aside for the pixels.
  void* rgba = caller.storage(caller.context, spec.width, spec.height, spec.nchannels, type);
  if (!rgba) throw Failure{};
  std::vector<T> raw(static_cast<std::size_t>(spec.width) * static_cast<std::size_t>(spec.height) *
                     static_cast<std::size_t>(spec.nchannels));
  if (!in.read_image(0, 0, 0, spec.nchannels, typeOf(type), raw.data())) throw Failure{oneLine(in.geterror())};
  const int alpha = spec.alpha_channel >= 0 && spec.alpha_channel < spec.nchannels ? spec.alpha_channel : -1;
  spread(raw, spec.nchannels, alpha, opaque, static_cast<T*>(rgba));
  picture.width = spec.width, picture.height = spec.height, picture.type = type, picture.samples = rgba;
  // Asked to, the library leaves unassociated alpha as stored and says so.
  picture.associated = alpha >= 0 && spec.get_int_attribute("oiio:UnassociatedAlpha", 0) == 0;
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
  const OIIO::ImageSpec& spec = in->spec();
  if (spec.deep) throw Failure{"deep images are not supported"};
  if (spec.width <= 0 || spec.height <= 0 || spec.nchannels <= 0) throw Failure{"it holds no pixels"};
  try {
    if (spec.format == OIIO::TypeDesc::UINT8) readAs<std::uint8_t>(*in, QZFX_SAMPLE_U8, 255, caller, picture);
    else if (spec.format == OIIO::TypeDesc::UINT16) readAs<std::uint16_t>(*in, QZFX_SAMPLE_U16, 65535, caller, picture);
    else readAs<float>(*in, QZFX_SAMPLE_FLOAT, 1.0f, caller, picture);
  } catch (const std::bad_alloc&) {
    throw Failure{std::to_string(spec.width) + " x " + std::to_string(spec.height) + " pixels do not fit in memory"};
  }
}

void write(const char* path, const QzfxPixels& picture) {
  singleThreadedLibrary();
  // The library picks the format by the name's ending, which the temporary keeps.
  auto out = OIIO::ImageOutput::create(path);
  if (!out) throw Failure{oneLine(OIIO::geterror())};
  OIIO::ImageSpec spec(picture.width, picture.height, 4, typeOf(picture.type));
  spec.alpha_channel = 3;
  if (!picture.associated) spec.attribute("oiio:UnassociatedAlpha", 1);  // store the straight values as they are
  if (!out->open(path, spec) || !out->write_image(typeOf(picture.type), picture.samples) || !out->close())
    throw Failure{oneLine(out->geterror())};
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
  return guarded(*caller, [&] { write(path, *picture); });
}

constexpr QzfxOiioModule kModule{QZFX_OIIO_MODULE_VERSION, readFile, writeFile};

}  // namespace

extern "C" __attribute__((visibility("default"))) const QzfxOiioModule* qzfx_oiio_module() { return &kModule; }
