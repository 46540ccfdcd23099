// What the platform itself charges for the things every effect's frame does
// around its own arithmetic: a fresh heap buffer for one frame (each effect's
// masks and decision maps live for one call), a plain copy, and a launch of
// the worker threads (NoiseCut launches once a frame, BandingReducer twice,
// each time starting a thread per processor). Beside the
// effect rows, these tell a slow Windows/Linux ratio that comes from the C
// runtime or the system (under the compatibility layer the Windows benchmarks
// run in, a fresh buffer of a few megabytes costs tens of times what it costs
// natively) from one that comes from our code.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "frame/worker_pool.h"

namespace qz::bench {
namespace {

// A 1080p byte map, allocated, written once and freed, as a frame does.
void freshBuffer(benchmark::State& state) {
  const std::size_t bytes = std::size_t(1920) * 1080;
  for (auto _ : state) {
    std::unique_ptr<unsigned char[]> b(new unsigned char[bytes]);
    std::memset(b.get(), 1, bytes);
    benchmark::DoNotOptimize(b.get());
  }
}

// The same map kept: the cost of writing it alone.
void keptBuffer(benchmark::State& state) {
  const std::size_t bytes = std::size_t(1920) * 1080;
  std::unique_ptr<unsigned char[]> b(new unsigned char[bytes]);
  for (auto _ : state) {
    std::memset(b.get(), 1, bytes);
    benchmark::DoNotOptimize(b.get());
  }
}

// A 1080p 8-bit frame copied with the C runtime's memcpy.
void runtimeCopy(benchmark::State& state) {
  const std::size_t bytes = std::size_t(1920) * 1080 * 4;
  std::unique_ptr<unsigned char[]> from(new unsigned char[bytes]), to(new unsigned char[bytes]);
  std::memset(from.get(), 7, bytes);
  std::memset(to.get(), 0, bytes);
  for (auto _ : state) {
    std::memcpy(to.get(), from.get(), bytes);
    benchmark::DoNotOptimize(to.get());
  }
}

// One launch of the plug-ins' worker pool with nothing to do: the threads'
// start and join alone.
void workerLaunch(benchmark::State& state) {
  int unused = 0;  // the task's one argument, never read
  const auto task = [](void* a, std::int32_t, std::int32_t, void*, void*, void*, std::int32_t, std::int32_t,
                       std::int32_t) noexcept -> std::int32_t {
    benchmark::DoNotOptimize(a);
    return 0;
  };
  for (auto _ : state) LaunchWorkers(task, &unused, 0, 0, nullptr, nullptr, nullptr, 0);
  state.counters["threads"] = platform::usableProcessors();
}

BENCHMARK(freshBuffer)->Name("Platform/fresh_buffer/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK(keptBuffer)->Name("Platform/kept_buffer/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK(runtimeCopy)->Name("Platform/memcpy/8bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK(workerLaunch)->Name("Platform/worker_launch")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qz::bench
