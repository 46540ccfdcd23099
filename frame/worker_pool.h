// Runs one task on one thread per processor it may use and returns when all
// have finished (fork and join; no thread is kept between calls). Each worker
// learns its number and the worker count and picks its rows by one of the band
// rules.
//
// Renders may run at once (the host's multi-frame rendering): each launch then
// takes its share of the processors (frame/processors.h) instead of all of
// them, counted over every launch of this plug-in library in flight.
//
// Two launcher forms differ only in how the task's inputs travel: seven plain
// values (LaunchWorkers) or a private copy of a WorkerJob (LaunchWorkerJob).
// Both run through the same launch below.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

#include "frame/platform_threads.h"

namespace qz {

// The job record of the record form. The launcher writes only workerCount and
// workerIndex; the effect owns the meaning of the rest.
struct WorkerJob {
  const void* params = nullptr;
  std::int32_t workerCount = 0;
  std::int32_t workerIndex = 0;
  const void* source = nullptr;
  void* destination = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t sourceStride = 0;       // channel units
  std::int32_t destinationStride = 0;  // channel units
  std::int32_t windowRadius = 0;
  const void* mask = nullptr;
  std::int32_t maskStride = 0;  // channel units
};

// Argument form: the seven caller values, then worker count and worker number.
using WorkerTask = std::int32_t (*)(void*, std::int32_t, std::int32_t, void*, void*, void*, std::int32_t,
                                    std::int32_t workerCount, std::int32_t workerIndex) noexcept;
// Record form: the worker's own copy of the caller's job.
using WorkerJobTask = std::int32_t (*)(WorkerJob* job) noexcept;

// Rows [first, end) of one worker; empty when there are fewer rows than workers.
struct Band {
  int first = 0;
  int end = 0;
  bool empty() const { return first >= end; }
};

// Equal bands of rows / count, the last worker taking the rest.
inline Band equalBand(int rows, int count, int index) {
  if (rows <= 0 || count <= 0 || index < 0 || index >= count) return {};
  const int size = rows / count;
  const int first = index * size;
  return {first, index == count - 1 ? rows : first + size};
}

// Bands proportional to the worker number: (index * rows) / count onwards.
inline Band proportionalBand(int rows, int count, int index) {
  if (rows <= 0 || count <= 0 || index < 0 || index >= count) return {};
  auto at = [&](long long i) { return static_cast<int>(i * rows / count); };
  return {at(index), index == count - 1 ? rows : at(index + 1)};
}

namespace pool_detail {
// The launches of this plug-in library under way, over all its renders.
inline constinit std::atomic<int> launchesInFlight{0};
}  // namespace pool_detail

// The workers of one launch, or of several in a row that must agree on their
// count (the same band of rows each): while it lives it is one launch in
// flight. A render that will launch takes its share as it starts, so that the
// renders that start meanwhile are counted when its count is fixed (at the
// first launch, or the first question).
class WorkerShare {
 public:
  WorkerShare() noexcept : share_(pool_detail::launchesInFlight, platform::processorsForWorkers()) {}
  int workers() noexcept { return share_.count(); }

 private:
  platform::ProcessorShare share_;
};

namespace pool_detail {

template <class Packet>
struct Worker {
  Packet packet;
  platform::Thread thread;  // declared after the packet: joined before the packet ends
  static void main(void* self) noexcept { static_cast<Worker*>(self)->packet.run(); }
};

// fill(count, index) gives the packet of one of `n` workers. With one worker the
// task runs here and its result is returned; otherwise 0.
//
// A worker whose thread cannot be started (or whose bookkeeping cannot be
// allocated) runs its band on the calling thread after the others have been
// started, so every row is still produced; every started thread is joined
// before this returns.
template <class Packet, class Fill>
std::int32_t launch(int n, Fill fill) noexcept {
  if (n < 2) {
    Packet packet = fill(1, 0);
    return packet.run();
  }
  std::unique_ptr<Worker<Packet>[]> workers(new (std::nothrow) Worker<Packet>[static_cast<std::size_t>(n)]);
  if (!workers) {
    for (int i = 0; i < n; ++i) {
      Packet packet = fill(n, i);
      packet.run();
    }
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    workers[i].packet = fill(n, i);
    workers[i].thread.start(&Worker<Packet>::main, &workers[i]);
  }
  for (int i = 0; i < n; ++i)
    if (!workers[i].thread.running()) workers[i].packet.run();
  for (int i = 0; i < n; ++i) workers[i].thread.join();
  return 0;
}

struct ArgumentPacket {
  WorkerTask task = nullptr;
  void* a = nullptr;
  std::int32_t b = 0, c = 0;
  void *d = nullptr, *e = nullptr, *f = nullptr;
  std::int32_t g = 0;
  std::int32_t count = 0, index = 0;
  std::int32_t run() noexcept { return task(a, b, c, d, e, f, g, count, index); }
};

struct JobPacket {
  WorkerJobTask task = nullptr;
  WorkerJob job;
  std::int32_t run() noexcept { return task(&job); }
};

}  // namespace pool_detail

// Argument form; with `share`, as many workers as it gives.
inline std::int32_t LaunchWorkers(WorkerShare& share, WorkerTask task, void* a, std::int32_t b, std::int32_t c,
                                  void* d, void* e, void* f, std::int32_t g) noexcept {
  return pool_detail::launch<pool_detail::ArgumentPacket>(share.workers(), [&](int count, int index) {
    return pool_detail::ArgumentPacket{task, a, b, c, d, e, f, g, count, index};
  });
}
inline std::int32_t LaunchWorkers(WorkerTask task, void* a, std::int32_t b, std::int32_t c, void* d, void* e,
                                  void* f, std::int32_t g) noexcept {
  WorkerShare share;
  return LaunchWorkers(share, task, a, b, c, d, e, f, g);
}

// Record form: the caller's job gets each worker's count and number written
// into it before it is copied to that worker. With `share`, as many workers as
// it gives (launches that must agree on the count hold one share).
inline std::int32_t LaunchWorkerJob(WorkerJobTask task, WorkerJob* job, WorkerShare& share) noexcept {
  return pool_detail::launch<pool_detail::JobPacket>(share.workers(), [&](int count, int index) {
    job->workerCount = count;
    job->workerIndex = index;
    return pool_detail::JobPacket{task, *job};
  });
}
inline std::int32_t LaunchWorkerJob(WorkerJobTask task, WorkerJob* job) noexcept {
  WorkerShare share;
  return LaunchWorkerJob(task, job, share);
}

}  // namespace qz
