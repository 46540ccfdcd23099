#include "cli/image/png_file.h"

#include <spng.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "cli/error.h"
#include "cli/image/picture_limits.h"
#include "cli/image/png_filter_choice.h"
#include "cli/image/read_budget.h"
#include "cli/platform/c_file.h"
#include "cli/platform/utf8_args.h"

namespace qz::cli {

namespace fs = std::filesystem;

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A side longer than this is refused before any pixel memory is taken: a
// damaged or hostile header could otherwise ask for terabytes.
constexpr std::uint32_t kMaxSide = 1u << 20;
// Ancillary chunks (text, profiles) are skipped, but the library keeps them
// while reading; this bounds what one file can make it hold.
constexpr std::size_t kMaxChunkBytes = std::size_t{64} << 20;

// Why a file could not be read, in words for whoever has the file: the
// library's own are about its parser ("end of stream").
std::string readError(int err) {
  if (err == SPNG_IO_EOF || err == SPNG_EOF || err == SPNG_EIDAT_TOO_SHORT)
    return "the file ends before its pixels do: it is cut short (damaged, or still being written)";
  return spng_strerror(err);
}

struct FreeContext {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Context = std::unique_ptr<spng_ctx, FreeContext>;

Context newContext(int flags) {
  Context ctx(spng_ctx_new(flags));
  if (!ctx) throw std::bad_alloc();
  return ctx;
}

template <class T>
Picture decode(spng_ctx* ctx, const spng_ihdr& ihdr, FileDepth depth, int format, Samples<T>& (*samples)(Picture&),
               const std::string& name) {
  std::size_t bytes = 0;
  int err = spng_decoded_image_size(ctx, format, &bytes);
  // Every sample is decoded into it; clearing it first would only cost time.
  Picture picture(static_cast<int>(ihdr.width), static_cast<int>(ihdr.height), depth, Picture::Contents::Unset);
  if (!err && bytes != picture.samples() * sizeof(T)) err = SPNG_EOVERFLOW;
  if (!err) err = spng_decode_image(ctx, samples(picture).data(), bytes, format, SPNG_DECODE_TRNS);
  if (err) throw CliError("cannot read " + name + ": " + readError(err));
  return picture;
}

Samples<std::uint8_t>& bytesOf(Picture& p) { return p.u8; }
Samples<std::uint16_t>& wordsOf(Picture& p) { return p.u16; }

// What decoding takes: the picture, and rows of the library's beside it.
ReadLayout layoutOf(const spng_ihdr& ihdr) {
  ReadLayout l;
  l.width = ihdr.width, l.height = ihdr.height;
  l.channels = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE         ? 1
               : ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
               : ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                                                                   : 3;  // truecolour; palette entries are RGB
  l.sampleBytes = ihdr.bit_depth == 16 ? 2 : 1;
  l.pixelBytes = l.channels * l.sampleBytes;
  return l;
}

// The settings every build writes with; fixed here rather than left to the
// library's defaults, so the bytes cannot drift between builds.
void fixSettings(spng_ctx* ctx, PngWriting how) {
  const bool fast = how == PngWriting::Fast;
  const std::pair<spng_option, int> settings[] = {
      {SPNG_IMG_COMPRESSION_LEVEL, fast ? 1 : 6},
      {SPNG_IMG_WINDOW_BITS, 15},
      {SPNG_IMG_MEM_LEVEL, 8},
      {SPNG_IMG_COMPRESSION_STRATEGY, Z_FILTERED},
      // "up" for every row of the quick writing; the small one tells the
      // library each row's filter as it goes (RowFilters).
      {SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP},
      {SPNG_ENCODE_TO_BUFFER, 1},
  };
  for (const auto& [option, value] : settings)
    if (const int err = spng_set_option(ctx, option, value)) throw CliError(std::string("PNG writer: ") + spng_strerror(err));
}

// Each row's filter for the `Small` writing, from the row and the one above in
// the file's byte order. 8-bit rows are read where they are; 16-bit ones are
// turned big-endian first, as the library writes them, into two buffers that
// take turns as the row and the one above.
class RowFilters {
 public:
  RowFilters(const Picture& picture, std::size_t rowBytes)
      : picture_(picture),
        rowBytes_(rowBytes),
        previous_(rowBytes, 0),
        current_(wide() ? rowBytes : 0),
        above_(previous_.data()) {}

  int choiceFor(int y) {
    const std::size_t start = static_cast<std::size_t>(y) * rowBytes_;
    const std::uint8_t* row = current_.data();
    if (wide()) {
      const std::uint16_t* samples = picture_.u16.data() + start / 2;
      for (std::size_t i = 0; i < rowBytes_ / 2; ++i) {
        current_[2 * i] = static_cast<std::uint8_t>(samples[i] >> 8);
        current_[2 * i + 1] = static_cast<std::uint8_t>(samples[i]);
      }
    } else {
      row = picture_.u8.data() + start;
    }
    const PngFilter f = choosePngFilter(above_, row, rowBytes_, wide() ? 8 : 4);
    if (wide()) {
      current_.swap(previous_);
      above_ = previous_.data();
    } else {
      above_ = row;
    }
    // The library's flags for single filters are 8 << filter type.
    return SPNG_FILTER_CHOICE_NONE << static_cast<int>(f);
  }

 private:
  bool wide() const { return picture_.depth == FileDepth::U16; }
  const Picture& picture_;
  std::size_t rowBytes_;
  std::vector<std::uint8_t> previous_, current_;  // previous_: zeros before the first row
  const std::uint8_t* above_;
};

struct FreeBuffer {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

bool hasPngSignature(const fs::path& file) {
  const CFile f = openFile(file, false);
  unsigned char head[sizeof kSignature];
  return f && std::fread(head, 1, sizeof head, f.get()) == sizeof head && std::memcmp(head, kSignature, sizeof head) == 0;
}

Picture readPng(const fs::path& file) {
  const std::string name = utf8Of(file);
  const CFile f = openFile(file, false);
  if (!f) throw CliError("cannot read " + name + ": " + std::generic_category().message(errno));
  const Context ctx = newContext(0);
  spng_set_image_limits(ctx.get(), kMaxSide, kMaxSide);
  spng_set_chunk_limits(ctx.get(), kMaxChunkBytes, kMaxChunkBytes);
  spng_ihdr ihdr{};
  int err = spng_set_png_file(ctx.get(), f.get());
  if (!err) err = spng_get_ihdr(ctx.get(), &ihdr);
  if (err) throw CliError("cannot read " + name + ": " + readError(err));
  checkPictureSize(ihdr.width, ihdr.height, 4, name);
  checkReadBudget(layoutOf(ihdr), name);
  try {
    if (ihdr.bit_depth == 16) return decode(ctx.get(), ihdr, FileDepth::U16, SPNG_FMT_RGBA16, &wordsOf, name);
    return decode(ctx.get(), ihdr, FileDepth::U8, SPNG_FMT_RGBA8, &bytesOf, name);
  } catch (const std::bad_alloc&) {
    throw CliError("cannot read " + name + ": " + std::to_string(ihdr.width) + " x " + std::to_string(ihdr.height) +
                   " pixels do not fit in memory");
  }
}

void writePng(const Picture& picture, const fs::path& to, const fs::path& shownAs, PngWriting how) {
  const std::string name = utf8Of(shownAs);
  const bool wide = picture.depth == FileDepth::U16;
  if (picture.depth == FileDepth::Float) throw CliError("cannot write " + name + ": PNG holds no floating-point samples");
  const Context ctx = newContext(SPNG_CTX_ENCODER);
  fixSettings(ctx.get(), how);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(picture.width);
  ihdr.height = static_cast<std::uint32_t>(picture.height);
  ihdr.bit_depth = wide ? 16 : 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  const auto* samples = wide ? reinterpret_cast<const unsigned char*>(picture.u16.data()) : picture.u8.data();
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * (wide ? 8 : 4);
  int err = spng_set_ihdr(ctx.get(), &ihdr);
  // Row by row, so that each row can be told its filter. Samples in the
  // machine's byte order; the library stores 16-bit ones big-endian.
  if (!err) err = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
  std::unique_ptr<RowFilters> filters;
  if (how == PngWriting::Small && rowBytes > 0) filters = std::make_unique<RowFilters>(picture, rowBytes);
  for (int y = 0; !err && y < picture.height; ++y) {
    if (filters) err = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, filters->choiceFor(y));
    if (!err) err = spng_encode_row(ctx.get(), samples + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    if (err == SPNG_EOI) err = 0;
  }
  std::size_t length = 0;
  std::unique_ptr<void, FreeBuffer> png;
  if (!err) png.reset(spng_get_png_buffer(ctx.get(), &length, &err));
  if (err || !png) throw CliError("cannot write " + name + ": " + spng_strerror(err ? err : SPNG_EMEM));

  CFile f = openFile(to, true);
  if (!f) throw CliError("cannot write " + name + ": " + std::generic_category().message(errno));
  const bool written = std::fwrite(png.get(), 1, length, f.get()) == length;
  const int closed = std::fclose(f.release());
  if (!written || closed != 0) throw CliError("cannot write " + name + ": " + std::generic_category().message(errno));
}

}  // namespace qz::cli
