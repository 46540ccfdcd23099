// Rectangle copies and the whole-pixel / bilinear samplers of the host.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/context.h"
#include "host/unexpected.h"

namespace qz::host {

void CallState::registerWorld(const PF_EffectWorld& w, PixelDepth depth, PF_PixelFormat format) {
  worlds[w.data] = KnownWorld{depth, format, w.width, w.height, w.rowbytes};
}

void CallState::forgetWorld(const void* data) {
  worlds.erase(data);
  lastWorld = {nullptr, nullptr};
}

const KnownWorld* CallState::lookUpWorld(const void* data) const {
  auto it = worlds.find(data);
  if (it == worlds.end()) return nullptr;
  lastWorld = {data, &it->second};
  return &it->second;
}

PF_Err copyRect(CallState& call, PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* srcRect,
                const PF_Rect* dstRect) {
  const KnownWorld* s = call.findWorld(src);
  const KnownWorld* d = call.findWorld(dst);
  if (!s || !d || s->depth != d->depth) return PF_Err_BAD_CALLBACK_PARAM;
  const PF_Rect sr = srcRect ? *srcRect : PF_Rect{0, 0, s->width, s->height};
  const PF_Rect dr = dstRect ? *dstRect : PF_Rect{0, 0, d->width, d->height};
  // Sizes and offsets in 64 bits, where the difference of any two 32-bit
  // edges fits and a world may be larger than 2 GB (a long has 32 bits on
  // Windows).
  using Wide = std::int64_t;
  const Wide w = Wide{sr.right} - sr.left, h = Wide{sr.bottom} - sr.top;
  if (w != Wide{dr.right} - dr.left || h != Wide{dr.bottom} - dr.top) return PF_Err_BAD_CALLBACK_PARAM;
  if (w <= 0 || h <= 0) return PF_Err_NONE;
  auto inside = [](const PF_Rect& r, const KnownWorld& k) {
    return r.left >= 0 && r.top >= 0 && r.right <= k.width && r.bottom <= k.height;
  };
  if (!inside(sr, *s) || !inside(dr, *d)) return PF_Err_BAD_CALLBACK_PARAM;
  const std::size_t px = pixelSize(s->depth);
  const std::size_t bytes = static_cast<std::size_t>(w) * px;
  for (Wide y = 0; y < h; ++y) {
    const auto* from = static_cast<const unsigned char*>(src->data) +
                       (sr.top + y) * static_cast<std::ptrdiff_t>(s->rowbytes) + static_cast<std::ptrdiff_t>(sr.left * px);
    auto* to = static_cast<unsigned char*>(dst->data) + (dr.top + y) * static_cast<std::ptrdiff_t>(d->rowbytes) +
               static_cast<std::ptrdiff_t>(dr.left * px);
    std::memmove(to, from, bytes);
  }
  return PF_Err_NONE;
}

namespace {

// Ties a pixel type to the depth its world must be registered with and to the way a blended
// channel is stored. The integer types add a half and truncate, so 12.5 becomes 13.
template <class Pixel>
struct Channels;
template <>
struct Channels<PF_Pixel8> {
  static constexpr PixelDepth depth = PixelDepth::U8;
  static A_u_char round(double v) { return static_cast<A_u_char>(v + 0.5); }
};
template <>
struct Channels<PF_Pixel16> {
  static constexpr PixelDepth depth = PixelDepth::U16;
  static A_u_short round(double v) { return static_cast<A_u_short>(v + 0.5); }
};
template <>
struct Channels<PF_PixelFloat> {
  // Floats are neither rounded nor clamped, so values above 1 pass through.
  static constexpr PixelDepth depth = PixelDepth::F32;
  static float round(double v) { return static_cast<float>(v); }
};

template <class Pixel>
Pixel pixelAt(const KnownWorld& k, const unsigned char* base, long x, long y) {
  if (x < 0 || y < 0 || x >= k.width || y >= k.height) return Pixel{};
  return reinterpret_cast<const Pixel*>(base + y * static_cast<std::ptrdiff_t>(k.rowbytes))[x];
}

// Kept out of line so that the whole-pixel path stays short.
template <class Pixel>
[[gnu::noinline]] Pixel blend(const KnownWorld& k, const unsigned char* base, PF_Fixed x, PF_Fixed y) {
  const long ix = x >> 16, iy = y >> 16;  // floor
  // The low 16 bits are the distance past the floor, for negative positions too. An x of -0x8000
  // gives ix -1 and fx 0.5, so a channel of 200 in column 0 blends with the zero outside to 100.
  const double fx = (x & 0xFFFF) / 65536.0, fy = (y & 0xFFFF) / 65536.0;
  const Pixel p00 = pixelAt<Pixel>(k, base, ix, iy), p10 = pixelAt<Pixel>(k, base, ix + 1, iy);
  const Pixel p01 = pixelAt<Pixel>(k, base, ix, iy + 1), p11 = pixelAt<Pixel>(k, base, ix + 1, iy + 1);
  // Blends one channel across both rows, then between them. The weights are never negative and add
  // up to 1, so the result cannot leave the range of the four inputs and the integer casts cannot
  // overflow.
  auto mix = [&](auto Pixel::*ch) {
    const double top = p00.*ch * (1 - fx) + p10.*ch * fx;
    const double bottom = p01.*ch * (1 - fx) + p11.*ch * fx;
    return Channels<Pixel>::round(top * (1 - fy) + bottom * fy);
  };
  return Pixel{mix(&Pixel::alpha), mix(&Pixel::red), mix(&Pixel::green), mix(&Pixel::blue)};
}

// The sample itself, once the call is counted and `out` cleared.
template <class Pixel>
[[gnu::always_inline]] inline PF_Err samplePoint(const CallState& h, PF_Fixed x, PF_Fixed y,
                                                 const PF_SampPB* pb, Pixel* out) {
  const KnownWorld* k = h.findWorld(pb->src);
  // The depth must match before pixelAt reads the bytes as Pixel. On refusal the caller's pixel
  // keeps the zeros written earlier.
  if (!k || k->depth != Channels<Pixel>::depth) return PF_Err_BAD_CALLBACK_PARAM;
  const auto* base = static_cast<const unsigned char*>(pb->src->data);
  // A point on a pixel is that pixel: no weights to apply.
  *out = ((x | y) & 0xFFFF) == 0 ? pixelAt<Pixel>(*k, base, x >> 16, y >> 16) : blend<Pixel>(*k, base, x, y);
  return PF_Err_NONE;
}

// A sample the call's watch is told of, and may make fail.
template <class Pixel>
[[gnu::noinline]] PF_Err sampleWatched(CallState& h, PF_Fixed x, PF_Fixed y, const PF_SampPB* pb, Pixel* out) {
  ServiceTimer timer(h.watch.get(), Service::Sample);
  Call c{Service::Sample};
  c.x = x, c.y = y;
  h.watch->called(c);
  if (!out || !pb) return PF_Err_BAD_CALLBACK_PARAM;
  *out = Pixel{};
  if (h.watch->fails(Service::Sample)) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  return samplePoint(h, x, y, pb, out);
}

// Called once per pixel by some effects, so the usual case (nothing watches)
// is kept to a handful of loads and compares.
template <class Pixel>
PF_Err sample(PF_ProgPtr, PF_Fixed x, PF_Fixed y, const PF_SampPB* pb, Pixel* out) {
  CallState& h = *currentCall();
  if (h.watch) [[unlikely]]
    return sampleWatched(h, x, y, pb, out);
  if (!out || !pb) return PF_Err_BAD_CALLBACK_PARAM;
  *out = Pixel{};
  return samplePoint(h, x, y, pb, out);
}

// Only the subpixel sampler is served: nearest-neighbour and area sampling are
// entries no QZ plug-in should call.
const PF_Sampling8Suite1 kSampling8{QZ_UNEXPECTED_FN(PF_Sampling8Suite1, nn_sample), sample<PF_Pixel8>,
                                    QZ_UNEXPECTED_FN(PF_Sampling8Suite1, area_sample)};
const PF_Sampling16Suite1 kSampling16{QZ_UNEXPECTED_FN(PF_Sampling16Suite1, nn_sample16), sample<PF_Pixel16>,
                                      QZ_UNEXPECTED_FN(PF_Sampling16Suite1, area_sample16)};
const PF_SamplingFloatSuite1 kSamplingFloat{QZ_UNEXPECTED_FN(PF_SamplingFloatSuite1, nn_sample_float),
                                            sample<PF_PixelFloat>,
                                            QZ_UNEXPECTED_FN(PF_SamplingFloatSuite1, area_sample_float)};

}  // namespace

// The suite chosen fixes the depth its sampler accepts. The tables are constants that outlive
// every instance, and an unknown name gives null.
const void* samplingSuite(const std::string& name) {
  if (name == kPFSampling8Suite) return &kSampling8;
  if (name == kPFSampling16Suite) return &kSampling16;
  if (name == kPFSamplingFloatSuite) return &kSamplingFloat;
  return nullptr;
}

}  // namespace qz::host
