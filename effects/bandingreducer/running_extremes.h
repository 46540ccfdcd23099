// Running extremes for the closing's wider windows: a cost per channel that
// does not grow with the window's height and grows only with the logarithm of
// its width, where folding every tap costs 2r comparisons in each direction.
//
// The order of comparisons is not the fold's, so these are only used where the
// order cannot show: integer channels, and float rows free of NaN. The edge
// image holds no negative zero (its sums start at +0), so there every value has
// one set of bits and any order picks the same ones.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "effects/bandingreducer/edge_lanes.h"

namespace qz::bandingreducer {

// keep is b > a ? b : a (Dilate) or b < a ? b : a, as in the fold.
template <class Channel, bool Dilate>
Channel keepOf(Channel a, Channel b) {
  return Dilate ? (b > a ? b : a) : (b < a ? b : a);
}

// out[i] = keep(a[i], b[i]) for i < n; out may be a, with b ahead of it.
template <class Channel, bool Dilate>
void keepPair(const Channel* a, const Channel* b, Channel* out, std::ptrdiff_t n, bool lanes) {
  std::ptrdiff_t i = lanes && n > 0 ? keepPairLanes<Channel, Dilate>(a, b, out, n) : 0;
  for (; i < n; ++i) out[i] = keepOf<Channel, Dilate>(a[i], b[i]);
}

template <class Channel>
bool holdsNaN(const Channel* row, std::size_t n, bool lanes) {
  if constexpr (std::is_floating_point_v<Channel>) {
    std::ptrdiff_t i = 0;
    bool nan = lanes && nanLanes(row, std::ptrdiff_t(n), &i);
    for (; std::size_t(i) < n; ++i) nan |= row[i] != row[i];
    return nan;
  } else {
    (void)row, (void)n, (void)lanes;
    return false;
  }
}

// The buffer a RowWindow of up to `rows` rows of n channels works in.
constexpr std::size_t rowWindowChannels(int rows, std::size_t n) { return std::size_t(rows + 1) * n; }

// The extremes, channel by channel, of a window of rows that rows enter at the
// bottom and leave at the top. Rows that entered since the last refill (the
// back) share one running extreme. When the top row must leave and no front
// is left, the back becomes the front: each of its rows is replaced by the
// extreme of itself and every row after it. So each row costs three
// comparisons per channel however tall the window: entering, the refill, and
// the answer that joins the front's top with the back's extreme.
template <class Channel, bool Dilate, int kCapacity>
class RowWindow {
 public:
  // Works in `buffer` (rowWindowChannels(rows, n) channels, the caller's) for
  // windows of up to `rows` rows, at most kCapacity.
  RowWindow(Channel* buffer, int rows, std::size_t n, bool lanes) : buffer_(buffer), rows_(rows), n_(n), lanes_(lanes) {}

  // The row below the window joins it; it must stay unchanged until it leaves.
  void push(const Channel* row) {
    if (backCount_ == 0) std::memcpy(backExtreme(), row, n_ * sizeof(Channel));
    else keepPair<Channel, Dilate>(backExtreme(), row, backExtreme(), std::ptrdiff_t(n_), lanes_);
    back_[backCount_++] = row;
  }

  // The top row leaves.
  void pop() {
    if (frontBegin_ == frontEnd_) refill();
    ++frontBegin_;
  }

  // out = the extremes of the rows in the window, which must not be empty.
  void extremes(Channel* out) const {
    const std::size_t bytes = n_ * sizeof(Channel);
    if (frontBegin_ == frontEnd_) std::memcpy(out, backExtreme(), bytes);
    else if (backCount_ == 0) std::memcpy(out, front(frontBegin_), bytes);
    else keepPair<Channel, Dilate>(front(frontBegin_), backExtreme(), out, std::ptrdiff_t(n_), lanes_);
  }

 private:
  Channel* front(int k) const { return buffer_ + std::size_t(k) * n_; }
  Channel* backExtreme() const { return buffer_ + std::size_t(rows_) * n_; }

  void refill() {
    const int m = backCount_;
    std::memcpy(front(m - 1), back_[m - 1], n_ * sizeof(Channel));
    for (int k = m - 2; k >= 0; --k)
      keepPair<Channel, Dilate>(back_[k], front(k + 1), front(k), std::ptrdiff_t(n_), lanes_);
    frontBegin_ = 0, frontEnd_ = m, backCount_ = 0;
  }

  Channel* buffer_;
  int rows_;
  std::size_t n_;
  bool lanes_;
  const Channel* back_[kCapacity] = {};
  int backCount_ = 0, frontBegin_ = 0, frontEnd_ = 0;
};

// Row y of the extremes over [x - r, x + r] (clipped) of c, a row of W pixels
// of column extremes, into out; c is used as scratch. Alpha is not a colour:
// it comes out as whatever its lanes give, 0 at the clipped ends.
//
// Where the window is whole, windows of the largest power of two k <= 2r + 1
// are built by doubling (log2 k steps) and two of them, overlapping, cover the
// 2r + 1 columns: an extreme may count a value twice.
template <class Channel, bool Dilate>
void acrossRow(Channel* c, Channel* out, int W, int r, bool lanes) {
  auto clippedPixel = [&](int x) {
    const int lo = std::max(0, x - r), hi = std::min(W - 1, x + r);
    out[4 * x] = 0;
    for (int ch = 1; ch <= 3; ++ch) {
      Channel m = c[4 * lo + ch];
      for (int v = lo + 1; v <= hi; ++v) m = keepOf<Channel, Dilate>(m, c[4 * v + ch]);
      out[4 * x + ch] = m;
    }
  };
  const int whole0 = std::min(r, W), whole1 = std::max(whole0, W - r);
  for (int x = 0; x < whole0; ++x) clippedPixel(x);
  for (int x = whole1; x < W; ++x) clippedPixel(x);
  if (whole0 >= whole1) return;
  int k = 1;
  for (; 2 * k <= 2 * r + 1; k *= 2)
    keepPair<Channel, Dilate>(c, c + 4 * k, c, 4 * std::ptrdiff_t(W - 2 * k + 1), lanes);
  keepPair<Channel, Dilate>(c + 4 * std::ptrdiff_t(whole0 - r), c + 4 * std::ptrdiff_t(whole0 + r - k + 1),
                            out + 4 * std::ptrdiff_t(whole0), 4 * std::ptrdiff_t(whole1 - whole0), lanes);
}

}  // namespace qz::bandingreducer
