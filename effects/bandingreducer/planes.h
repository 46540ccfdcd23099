// The images the passes work on: four channels per pixel (alpha, red, green,
// blue) at a row stride in channel units. Passes use red, green and blue only.
#pragma once

#include <algorithm>
#include <cstddef>

#include "frame/worker_pool.h"

namespace qz::bandingreducer {

template <class Channel>
struct Plane {
  Channel* base;
  std::ptrdiff_t stride;
  Channel* at(int x, int y) const { return base + y * stride + 4 * std::ptrdiff_t{x}; }
};

template <class Channel>
Plane<const Channel> sourceOf(const WorkerJob& job) {
  return {static_cast<const Channel*>(job.source), job.sourceStride};
}
template <class Channel>
Plane<Channel> destinationOf(const WorkerJob& job) {
  return {static_cast<Channel*>(job.destination), job.destinationStride};
}
template <class Channel>
Plane<const Channel> maskOf(const WorkerJob& job) {
  return {static_cast<const Channel*>(job.mask), job.maskStride};
}

// The rows of this worker: proportional bands.
inline Band bandOf(const WorkerJob& job) {
  return proportionalBand(job.height, job.workerCount, job.workerIndex);
}

// A window of radius r around a coordinate, clipped to [0, size).
struct Span {
  int lo, hi;  // offsets, inclusive
};
inline Span clipped(int at, int r, int size) { return {std::max(-r, -at), std::min(r, size - 1 - at)}; }

}  // namespace qz::bandingreducer
