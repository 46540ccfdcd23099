// The host's fast blur.
//
// Every pixel is premultiplied (alpha, red x alpha, green x alpha, blue x alpha)
// and blurred down the columns as the rows stream through, then along each row;
// colour is then divided by the blurred alpha and alpha by the weight of the
// whole kernel. Sums are not normalised between passes: at 8 and 16 bits a whole
// radius keeps every sum an exact integer up to that last step.
//
// Only the part of the image the blur can change is blurred: the visible
// pixels grown by the kernel's reach (narrowed, clearOutside). Its rows are
// cut into bands, one per thread. A band reads the rows around it from a copy
// taken before any band writes, and the sums (box.h, passes.h) make
// each output the same whatever band computes it.
#include "host/blur/fast_blur.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "frame/processors.h"
#include "host/blur/passes.h"
#include "host/blur/helper_threads.h"
#include "host/blur/visible_box.h"
#include "host/testing.h"

namespace qz::host {
namespace {

using blur::Box;
using blur::Pixels;

constexpr int kMaxBands = 16;

struct Plan {
  long width = 0, height = 0;  // of the area blurred
  long x0 = 0, y0 = 0;         // where it lies in the image
  int passes = 1;
  Box across, down;
  double norm = 1;  // total weight of the kernel over both axes

  unsigned char* row(const Pixels& image, long y) const {
    return image.rowData(y + y0) + static_cast<std::size_t>(x0) * image.pixelBytes();
  }
};

Plan makePlan(const Pixels& image, double radius, PF_Quality quality) {
  Plan p;
  p.width = image.width;
  p.height = image.height;
  p.passes = quality == PF_Quality_HI ? 3 : 1;
  const double rho = p.passes == 3 ? radius / std::sqrt(3.0) : radius;
  p.across = Box::of(rho, p.width);
  p.down = Box::of(rho, p.height);
  const double perPass = 2.0 * rho + 1.0;
  for (int i = 0; i < 2 * p.passes; ++i) p.norm *= perPass;
  return p;
}

std::atomic<bool> everyPixel{false};

// Zeroes `count` pixels unless they are all zero bits already: scratch images
// come zeroed, and reading them costs less than writing them again.
template <class Pixel>
void clear(Pixel* p, long count) {
  if (visible::seen(p, count).bits) std::memset(p, 0, static_cast<std::size_t>(count) * sizeof(Pixel));
}

// The part of the image the blur can change: the visible pixels grown by the
// kernel's reach, starting at a multiple of the block so that every sum is
// made of the additions it has over the whole image (box.h). Outside lie
// zeros only, and their blur is transparent zero. The part keeps the image's
// boxes: it is never shorter than the reach, which is longer than the radius,
// unless it is the whole line. Empty when no pixel is visible.
Plan narrowed(const Plan& whole, const VisibleBox& v) {
  const auto narrow = [&](long begin, long end, long length, const Box& box, long& from, long& to) {
    const long reach = whole.passes * (box.n + 1);
    from = std::max(0L, box.blockStart(begin - reach));
    to = std::min(length, end + reach);
  };
  Plan part = whole;
  long x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (!v.empty()) {
    narrow(v.x0, v.x1, whole.width, whole.across, x0, x1);
    narrow(v.y0, v.y1, whole.height, whole.down, y0, y1);
  }
  part.x0 = x0, part.y0 = y0;
  part.width = x1 - x0, part.height = y1 - y0;
  return part;
}

// Everything of the whole image outside the part becomes transparent zero,
// as its blur would be; the rows `seen` to be zero already are left alone.
template <class Pixel>
void clearOutside(const Pixels& image, const Plan& whole, const Plan& part, const VisibleBox& seen) noexcept {
  const long x1 = part.x0 + part.width, y1 = part.y0 + part.height;
  for (long y = 0; y < whole.height; ++y) {
    auto* r = reinterpret_cast<Pixel*>(image.rowData(y));
    if (y < part.y0 || y >= y1) {
      if (y >= seen.zeroTop && y < whole.height - seen.zeroBottom) clear(r, whole.width);
    } else {
      clear(r, part.x0);
      clear(r + x1, whole.width - x1);
    }
  }
}

// The rows of the image one band reads: its own from the image, the others from
// a copy that take() makes before any band starts writing.
class BandInput {
 public:
  // Own rows [y0, y1); rows [from, to] are read, from <= y0 and to >= y1 - 1.
  BandInput(const Pixels& image, const Plan& plan, long y0, long y1, long from, long to)
      : image_(image),
        plan_(plan),
        y0_(y0),
        y1_(y1),
        from_(from),
        to_(to),
        rowBytes_(plan.width * image.pixelBytes()),
        copy_(static_cast<std::size_t>((y0 - from) + (to + 1 - y1)) * rowBytes_) {}
  void take() noexcept {
    unsigned char* out = copy_.as<unsigned char>();
    for (long y = from_; y <= to_; ++y)
      if (y < y0_ || y >= y1_) {
        std::memcpy(out, plan_.row(image_, y), rowBytes_);
        out += rowBytes_;
      }
  }
  const unsigned char* row(long y) const {
    if (y >= y0_ && y < y1_) return plan_.row(image_, y);
    const long index = y < y0_ ? y - from_ : (y0_ - from_) + (y - y1_);
    return copy_.as<unsigned char>() + static_cast<std::size_t>(index) * rowBytes_;
  }

 private:
  const Pixels& image_;
  const Plan& plan_;
  long y0_, y1_, from_, to_;
  std::size_t rowBytes_;
  blur::Lease copy_;
};

// One band of rows with all the memory it needs, taken before any thread starts
// so that the threads themselves cannot fail.
template <class Pixel>
class Band {
 public:
  Band(const Pixels& image, const Plan& plan, long y0, long y1)
      : image_(image),
        plan_(plan),
        y0_(y0),
        y1_(y1),
        along_{plan.across.n, plan.across.f, plan.across.block},
        input_(image, plan, y0, y1, blur::firstRowRead(plan.down, plan.passes, y0),
               blur::lastRowRead(plan.down, plan.passes, y1, plan.height)),
        columns_(plan.down, plan.height, plan.width, plan.passes, y0, Rows{&input_}),
        length_(static_cast<std::size_t>(blur::alongLength(along_, plan.width)) * 4),
        lineA_(length_ * sizeof(double)),
        lineB_(plan.passes > 1 ? blur::Lease(length_ * sizeof(double)) : blur::Lease()) {}

  void take() noexcept { input_.take(); }
  void run() {
    const blur::Kernels& k = blur::kernels();
    const blur::DepthKernels& depth = blur::kernelsFor<Pixel>(k);
    const std::size_t pad = static_cast<std::size_t>(blur::alongPad(along_)) * 4;
    double* a = lineA_.as<double>() + pad;
    double* b = lineB_.as<double>() ? lineB_.as<double>() + pad : nullptr;
    const double alphaScale = 1.0 / plan_.norm;
    for (long y = y0_; y < y1_; ++y) {
      depth.downAlong(columns_.at(y), plan_.width, along_, a);
      for (int i = 1; i < plan_.passes; ++i) {
        k.alongAlong(a, plan_.width, along_, b);
        std::swap(a, b);
      }
      depth.store(a, plan_.width, along_, plan_.row(image_, y), alphaScale);
    }
  }

 private:
  struct Rows {
    const BandInput* input;
    const Pixel* operator()(long y) const { return reinterpret_cast<const Pixel*>(input->row(y)); }
  };

  const Pixels& image_;
  const Plan& plan_;
  long y0_, y1_;
  blur::AlongBox along_;
  BandInput input_;
  blur::Columns<Pixel, Rows> columns_;
  std::size_t length_;
  blur::Lease lineA_, lineB_;
};

// One box of a whole radius over 8-bit pixels: every sum the general band makes
// is then a whole number, and here it is made in 32-bit integers instead of
// doubles, a running sum down the columns and one along each row, both fused
// per row so that a row's sums never leave the cache. Only when every window
// sum stays below 2^31 (see wholeNumbersFit).
//
// A row whose every alpha is 0 adds nothing to the sums, so it is neither
// added, kept nor taken away; while the window holds no other row, every sum
// is exactly 0 and the output row is transparent zero, as the sums would give.
// Scratch images of areas around drawn shapes are mostly such rows.
class WholeBand8 {
 public:
  WholeBand8(const Pixels& image, const Plan& plan, long y0, long y1)
      : image_(image),
        plan_(plan),
        y0_(y0),
        y1_(y1),
        input_(image, plan, y0, y1, std::max(y0 - plan.down.n, 0L), std::min(y1 + plan.down.n, plan.height - 1)),
        window_(std::min(2 * plan.down.n + 2, plan.height)),
        written_(std::min(plan.down.n + 1, plan.height)),
        pad_(plan.across.n + 1),
        ring_(static_cast<std::size_t>(written_ * plan.width) * sizeof(PF_Pixel8)),
        sums_(static_cast<std::size_t>(plan.width + 2 * pad_) * 4 * sizeof(std::uint32_t)),
        transparent_(static_cast<std::size_t>(window_)) {}

  void take() noexcept { input_.take(); }
  void run() {
    const blur::WholeKernels8& k = blur::kernels().whole8;
    const long n = plan_.down.n, lines = plan_.height, width = plan_.width;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(PF_Pixel8);
    std::uint32_t* all = sums_.as<std::uint32_t>();
    std::fill(all, all + (width + 2 * pad_) * 4, 0u);
    std::uint32_t* sums = all + pad_ * 4;
    for (long y = std::max(y0_ - n, 0L); y <= std::min(y0_ + n, lines - 1); ++y) k.slide(sums, enter(y), nullptr, width);
    const double alphaScale = 1.0 / plan_.norm;
    for (long y = y0_; y < y1_; ++y) {
      auto* out = reinterpret_cast<PF_Pixel8*>(plan_.row(image_, y));
      // A row leaves the sum n rows after the band wrote over it, from the
      // copy the store takes as it writes; rows enter straight from the
      // image, not yet written.
      // So the copies span n + 1 rows, not the window's 2n + 1, and stay in
      // the cache.
      PF_Pixel8* keep = y + n + 1 < y1_ && !transparent_[slot(y)] ? written(y) : nullptr;
      if (visible_ > 0) {
        k.store(sums, width, plan_.across.n, out, keep, alphaScale);
      } else {
        if (keep) std::memcpy(keep, out, rowBytes);
        std::memset(out, 0, rowBytes);
      }
      if (y + 1 == y1_) break;
      const long enters = y + n + 1, leaves = y - n;
      const PF_Pixel8* entering = enters < lines ? enter(enters) : nullptr;
      const PF_Pixel8* leaving = leaves >= 0 ? leave(leaves) : nullptr;
      if (entering || leaving) k.slide(sums, entering, leaving, width);
    }
  }

 private:
  std::size_t slot(long y) const { return static_cast<std::size_t>(y % window_); }
  PF_Pixel8* written(long y) const {
    return ring_.as<PF_Pixel8>() + static_cast<std::size_t>(y % written_) * static_cast<std::size_t>(plan_.width);
  }
  // Row y into the window, or null for a transparent row.
  const PF_Pixel8* enter(long y) {
    const auto* row = reinterpret_cast<const PF_Pixel8*>(input_.row(y));
    const bool transparent = visible::firstFrom(row, 0, plan_.width) == plan_.width;
    transparent_[slot(y)] = transparent;
    if (transparent) return nullptr;
    ++visible_;
    return row;
  }
  // Row y out of the window, as it entered: rows of other bands from the copy
  // taken before the bands started, the band's own from the copy made before
  // it wrote over them.
  const PF_Pixel8* leave(long y) {
    if (transparent_[slot(y)]) return nullptr;
    --visible_;
    return y < y0_ ? reinterpret_cast<const PF_Pixel8*>(input_.row(y)) : written(y);
  }
  const Pixels& image_;
  const Plan& plan_;
  long y0_, y1_;
  BandInput input_;
  long window_, written_, pad_;
  blur::Lease ring_, sums_;
  std::vector<bool> transparent_;  // per row of the window: the row added nothing
  long visible_ = 0;               // rows in the window that are not transparent
};

// The whole-number band is used when every window sum of premultiplied 8-bit
// values (each at most 255 x 255) is below 2^31. A window holds at most
// min(2n + 1, length) pixels per axis. (In 64 bits: a long has 32 on Windows,
// where 2^31 does not fit one.)
bool wholeNumbersFit(const Plan& plan) {
  if (plan.passes != 1 || plan.across.f != 0 || plan.down.f != 0) return false;
  const std::int64_t across = std::min(2 * plan.across.n + 1, plan.width);
  const std::int64_t down = std::min(2 * plan.down.n + 1, plan.height);
  return across * down <= (std::int64_t{1} << 31) / (255 * 255);
}

std::atomic<bool> generalOnly{false};

// Whether an 8-bit blur of `plan` takes the whole-number band.
bool takesWholeNumbers(const Plan& plan) {
  return !generalOnly.load(std::memory_order_relaxed) && wholeNumbersFit(plan);
}

// The fewest rows a band of the general loops is given: each of its passes
// starts a block and a radius above the band's first row.
constexpr long kGeneralBandRows = 64;

// One band per processor of the blur's share, each of at least `minRows` rows;
// one band for a small image. A band pays for starting up: the rows above it
// that its sums need first.
int bandsFor(long width, long height, int processors, long minRows = kGeneralBandRows) {
  if (std::int64_t{width} * height < 128 * 128) return 1;  // 64 bits: a long has 32 on Windows
  return static_cast<int>(std::min<long>({long(processors), std::max(1L, height / minRows), long(kMaxBands)}));
}

// The blurs under way in this process, of every instance and render: each
// takes its share of the processors (frame/processors.h), so blurs of renders
// running at once do not start a thread per processor each.
constinit std::atomic<int> blursInFlight{0};

platform::ProcessorShare blurShare() { return platform::ProcessorShare(blursInFlight, usableProcessors()); }

// A whole-number band starts by adding the 2n + 1 rows around its first into
// its column sums and copying the n rows on either side that other bands
// write: about the work of n of its rows. With at least 2n rows (and 32) a
// band spends a third of its time or less on that, and the thin strips of
// shared scratch images near an edge (a hundred rows) go on two processors
// instead of one.
long wholeBandRows(const Plan& plan) { return std::max(32L, 2 * plan.down.n); }

// `beforeRun` is called once all the bands have their memory, when nothing
// can fail any more.
template <class Work, class BeforeRun>
void runBands(const Pixels& image, const Plan& plan, int bands, HelperThreads& helpers, BeforeRun beforeRun) {
  std::vector<std::unique_ptr<Work>> work;
  for (int b = 0; b < bands; ++b) {
    const long y0 = plan.height * b / bands, y1 = plan.height * (b + 1) / bands;
    if (y0 < y1) work.push_back(std::make_unique<Work>(image, plan, y0, y1));
  }
  beforeRun();
  // Every band takes its copy of the rows around it before any band writes;
  // the copies are made on the threads as well, or with many bands the caller
  // alone would spend much of the blur making them.
  const int count = static_cast<int>(work.size());
  auto takeRows = [&work](int i) noexcept { work[static_cast<std::size_t>(i)]->take(); };
  auto runBand = [&work](int i) noexcept { work[static_cast<std::size_t>(i)]->run(); };
  helpers.run(count, takeRows);
  helpers.run(count, runBand);
}

template <class Pixel>
void blurBands(const Pixels& image, const Plan& whole, int bands, int processors, HelperThreads& helpers) {
  const VisibleBox seen = everyPixel.load(std::memory_order_relaxed)
                              ? VisibleBox{0, whole.width, 0, whole.height, 0, 0}
                              : visibleBox<Pixel>(image);
  const Plan part = narrowed(whole, seen);
  const auto outside = [&]() noexcept { clearOutside<Pixel>(image, whole, part, seen); };
  if (part.width == 0 || part.height == 0) {
    outside();
    return;
  }
  const auto chosen = [&](long minRows) {
    const long asked = bands > 0 ? bands : bandsFor(part.width, part.height, processors, minRows);
    return static_cast<int>(std::clamp<long>(asked, 1, part.height));
  };
  if constexpr (std::is_same_v<Pixel, PF_Pixel8>) {
    if (takesWholeNumbers(part)) {
      runBands<WholeBand8>(image, part, chosen(wholeBandRows(part)), helpers, outside);
      return;
    }
  }
  runBands<Band<Pixel>>(image, part, chosen(kGeneralBandRows), helpers, outside);
}

// Sets of helper threads, one lent to each blur under way and given back when
// it ends: a set serves one blur at a time. Kept for the process, as starting
// threads for every blur costs more than a small blur; there are as many sets
// as blurs were ever under way at once, and each starts only the threads its
// blurs' shares have asked for.
class HelperLoan {
 public:
  HelperLoan() {
    Sets& s = sets();
    {
      const std::lock_guard hold(s.lock);
      if (!s.free.empty()) {
        set_ = std::move(s.free.back());
        s.free.pop_back();
        return;
      }
    }
    set_ = std::make_unique<HelperThreads>(kMaxBands - 1);
  }
  ~HelperLoan() {
    Sets& s = sets();
    const std::lock_guard hold(s.lock);
    try {
      s.free.push_back(std::move(set_));
    } catch (...) {
      // No room to keep it: its threads end with it.
    }
  }
  HelperLoan(const HelperLoan&) = delete;
  HelperLoan& operator=(const HelperLoan&) = delete;
  HelperThreads& helpers() { return *set_; }

 private:
  struct Sets {
    std::mutex lock;
    std::vector<std::unique_ptr<HelperThreads>> free;
  };
  static Sets& sets() {
    static Sets s;
    return s;
  }
  std::unique_ptr<HelperThreads> set_;
};

}  // namespace

int defaultBlurBands(const Pixels& image) {
  platform::ProcessorShare share = blurShare();
  return bandsFor(image.width, image.height, share.count());
}

bool blurSumsWholeNumbers(const Pixels& image, double radius, PF_Quality quality) {
  return image.format == PF_PixelFormat_ARGB32 && takesWholeNumbers(makePlan(image, radius, quality));
}

void fastBlur(const Pixels& image, double radius, PF_Quality quality, int bands, HelperThreads& helpers, int alongside) {
  if (!(radius > 0) || image.width == 0 || image.height == 0) return;
  const Plan plan = makePlan(image, radius, quality);
  platform::ProcessorShare share = blurShare();
  const int processors = share.count(alongside);
  if (image.format == PF_PixelFormat_ARGB32) blurBands<PF_Pixel8>(image, plan, bands, processors, helpers);
  else if (image.format == PF_PixelFormat_ARGB64) blurBands<PF_Pixel16>(image, plan, bands, processors, helpers);
  else if (image.format == PF_PixelFormat_ARGB128) blurBands<PF_PixelFloat>(image, plan, bands, processors, helpers);
}

void fastBlur(const Pixels& image, double radius, PF_Quality quality, int bands, int alongside) {
  if (!(radius > 0) || image.width == 0 || image.height == 0) return;
  HelperLoan loan;
  fastBlur(image, radius, quality, bands, loan.helpers(), alongside);
}

int maxBlurHelpers() { return kMaxBands - 1; }

namespace testing {

void useGeneralBlurOnly(bool general) { generalOnly.store(general, std::memory_order_relaxed); }

void blurEveryPixel(bool every) { everyPixel.store(every, std::memory_order_relaxed); }

}  // namespace testing
}  // namespace qz::host
