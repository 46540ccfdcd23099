// The library formats through qzfx_oiio.so, opened the first time a file
// needs it: a PNG-only run never loads the image library.
#include "cli/image/oiio_file.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "cli/error.h"
#include "cli/image/exr_header.h"
#include "cli/image/oiio_module.h"
#include "cli/image/picture_limits.h"
#include "cli/image/read_budget.h"
#include "cli/platform/program_folder.h"
#include "cli/platform/quiet_stderr.h"
#include "cli/platform/shared_library.h"
#include "cli/platform/utf8_args.h"

namespace qz::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* kModuleName = "qzfx_oiio.so";

// Only in the folder the build and the installation both give it, relative
// to the program's own folder (QZFX_MODULE_DIR): never the current folder or
// a library search path, which others may control.
fs::path moduleFile() {
  const fs::path bin = programFolder();
  return bin.empty() ? fs::path() : (bin / QZFX_MODULE_DIR / kModuleName).lexically_normal();
}

class Module {
 public:
  Module() {
    const fs::path file = moduleFile();
    std::error_code ec;
    if (file.empty() || !fs::exists(file, ec)) {
      problem_ = std::string("the TIFF/OpenEXR module ") + kModuleName + " is not installed (qzfx looks for it in " +
                 (file.empty() ? std::string("its own folder") : utf8Of(file.parent_path())) + ")";
      return;
    }
    const std::string named = "the TIFF/OpenEXR module " + utf8Of(file);
    try {
      library_.emplace(file);
    } catch (const CliError& e) {
      problem_ = named + " cannot be loaded: " + e.what();
      return;
    }
    const auto entry = reinterpret_cast<QzfxOiioModuleEntry>(library_->symbol(QZFX_OIIO_MODULE_ENTRY));
    calls_ = entry ? entry() : nullptr;
    if (!calls_ || calls_->version != QZFX_OIIO_MODULE_VERSION) {
      calls_ = nullptr;
      problem_ = named + " belongs to another build of qzfx";
    }
  }

  // The module's calls, or a CliError that starts with `failing` and says why there are none.
  const QzfxOiioModule& calls(const std::string& failing) const {
    if (!calls_) throw CliError(failing + ": " + problem_);
    return *calls_;
  }
  const std::string& problem() const { return problem_; }

 private:
  std::optional<SharedLibrary> library_;
  const QzfxOiioModule* calls_ = nullptr;
  std::string problem_;
};

// Opened once, on first use, for the rest of the process.
const Module& module() {
  static const Module loaded;
  return loaded;
}

FileDepth depthOf(int type) {
  return type == QZFX_SAMPLE_U8 ? FileDepth::U8 : type == QZFX_SAMPLE_U16 ? FileDepth::U16 : FileDepth::Float;
}

int typeOf(FileDepth depth) {
  return depth == FileDepth::U8 ? QZFX_SAMPLE_U8 : depth == FileDepth::U16 ? QZFX_SAMPLE_U16 : QZFX_SAMPLE_FLOAT;
}

// The samples of the picture's depth, for the module to fill or to store.
template <class P>
auto* samplesOf(P& p) {
  using Void = std::conditional_t<std::is_const_v<P>, const void, void>;
  return p.depth == FileDepth::U8    ? static_cast<Void*>(p.u8.data())
         : p.depth == FileDepth::U16 ? static_cast<Void*>(p.u16.data())
                                     : static_cast<Void*>(p.f32.data());
}

std::size_t sampleSize(FileDepth depth) { return depth == FileDepth::U8 ? 1 : depth == FileDepth::U16 ? 2 : sizeof(float); }

// Samples [begin, begin + n) of whole pixels as floats (v / 255, v / 65535)
// with colour times alpha, as OpenEXR stores them.
void premultipliedFloats(const Picture& p, std::size_t begin, std::size_t n, float* out) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = begin + i;
    out[i] = p.depth == FileDepth::U8    ? static_cast<float>(p.u8[at]) / 255.0f
             : p.depth == FileDepth::U16 ? static_cast<float>(p.u16[at]) / 65535.0f
                                         : p.f32[at];
  }
  for (std::size_t i = 0; i + 3 < n; i += 4)
    for (int c = 0; c < 3; ++c) out[i + c] = out[i + c] * out[i + 3];
}

ReadLayout readLayoutOf(const QzfxLayout& l) {
  ReadLayout r;
  r.width = static_cast<std::uint64_t>(l.width), r.height = static_cast<std::uint64_t>(l.height);
  r.channels = static_cast<std::uint64_t>(l.channels);
  r.pixelBytes = l.pixelBytes;
  r.sampleBytes = l.type == QZFX_SAMPLE_U8 ? 1 : l.type == QZFX_SAMPLE_U16 ? 2 : 4;
  r.chunkRows = static_cast<std::uint64_t>(l.chunkRows);
  r.tileWidth = static_cast<std::uint64_t>(l.tileWidth), r.tileHeight = static_cast<std::uint64_t>(l.tileHeight);
  r.bandRows = static_cast<std::uint64_t>(l.bandRows);
  return r;
}

// One call into the module: the picture it fills or the one it writes, and
// the first error met, already worded for the user.
struct Call {
  Call(std::string n, std::string f) : name(std::move(n)), failing(std::move(f)) {}

  std::string name, failing;  // the file as the user named it; "cannot read NAME"
  Picture picture;
  const Picture* writing = nullptr;
  bool associated = false;  // writing floats with colour times alpha
  std::string error;

  QzfxOiioCaller caller() { return {this, &Call::storage, &Call::rows, &Call::fail}; }

  static void* storage(void* context, const QzfxLayout* layout) {
    Call& call = *static_cast<Call*>(context);
    const int width = layout->width, height = layout->height;
    try {
      checkPictureSize(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                       static_cast<std::uint64_t>(layout->channels), call.name);
      checkReadBudget(readLayoutOf(*layout), call.name);
      // Every sample is read into it; clearing it first would only cost time.
      call.picture = Picture(width, height, depthOf(layout->type), Picture::Contents::Unset);
      return samplesOf(call.picture);
    } catch (const CliError& e) {
      call.error = e.what();
    } catch (const std::bad_alloc&) {
      call.error = call.failing + ": " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels do not fit in memory";
    }
    return nullptr;
  }

  static void rows(void* context, int first, int count, void* samples) {
    const Call& call = *static_cast<Call*>(context);
    const Picture& p = *call.writing;
    const std::size_t perRow = static_cast<std::size_t>(p.width) * 4;
    const std::size_t begin = static_cast<std::size_t>(first) * perRow, n = static_cast<std::size_t>(count) * perRow;
    if (call.associated) premultipliedFloats(p, begin, n, static_cast<float*>(samples));
    else std::memcpy(samples, static_cast<const unsigned char*>(samplesOf(p)) + begin * sampleSize(p.depth), n * sampleSize(p.depth));
  }

  static void fail(void* context, const char* reason) {
    Call& call = *static_cast<Call*>(context);
    if (call.error.empty()) call.error = call.failing + ": " + reason;
  }

  [[noreturn]] void raise() const { throw CliError(error.empty() ? failing + ": unknown error" : error); }
};

}  // namespace

std::string libraryFormatsMissing() { return module().problem(); }

bool libraryFormatsAvailable() { return module().problem().empty(); }

StoredPicture readStoredWithLibrary(const fs::path& file) {
  const std::string name = utf8Of(file);
  // OpenEXR sets aside its buffers for the chunks its header declares as it
  // opens a file, before qzfx sees any of it: that header is read here first.
  if (hasExrSignature(file))
    for (const ReadLayout& part : readExrLayouts(file, name)) {
      checkPictureSize(part.width, part.height, part.channels, name);
      checkReadBudget(part, name);
    }
  Call call(name, "cannot read " + name);
  const QzfxOiioModule& calls = module().calls(call.failing);
  const QzfxOiioCaller caller = call.caller();
  QzfxPixels pixels{};
  {
    const QuietStderr quiet;
    if (!calls.read(file.c_str(), &pixels, &caller)) call.raise();
  }
  return {std::move(call.picture), pixels.associated != 0};
}

Picture readWithLibrary(const fs::path& file) {
  StoredPicture stored = readStoredWithLibrary(file);
  if (stored.associated) unpremultiply(stored.picture);
  return std::move(stored.picture);
}

void writeWithLibrary(const Picture& picture, const fs::path& to, const fs::path& shownAs) {
  const std::string name = utf8Of(shownAs);
  Call call(name, "cannot write " + name);
  const QzfxOiioModule& calls = module().calls(call.failing);
  // OpenEXR holds floats with associated alpha; the others store straight
  // alpha at the picture's own depth.
  call.writing = &picture;
  call.associated = fileEnding(to) == ".exr";
  const QzfxPixels pixels{picture.width, picture.height, call.associated ? QZFX_SAMPLE_FLOAT : typeOf(picture.depth),
                          call.associated};
  const QzfxOiioCaller caller = call.caller();
  const QuietStderr quiet;
  if (!calls.write(to.c_str(), &pixels, &caller)) call.raise();
}

}  // namespace qz::cli
