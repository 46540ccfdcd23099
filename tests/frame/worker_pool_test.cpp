// The worker pool: band rules, the one-processor run, the record copies and
// threads that fail to start. The processor count and thread starts are
// steered through the platform layer's test hooks.
#include "frame/worker_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace qz {
namespace {

// What one launch saw: per row how often it was produced, per worker its band
// and the thread it ran on.
struct Trace {
  std::vector<int> rowHits;
  std::vector<Band> bands;
  std::vector<std::thread::id> threads;
  // Starts at -1, which no launch passes as a count, so a worker that never ran shows up.
  std::vector<int> counts;
  explicit Trace(int rows, int workers)
      : rowHits(static_cast<std::size_t>(rows)), bands(static_cast<std::size_t>(workers)),
        threads(static_cast<std::size_t>(workers)), counts(static_cast<std::size_t>(workers), -1) {}
  // Each worker writes only its own slot and its own rows.
  void visit(Band band, int count, int index) {
    bands[static_cast<std::size_t>(index)] = band;
    threads[static_cast<std::size_t>(index)] = std::this_thread::get_id();
    counts[static_cast<std::size_t>(index)] = count;
    // Adds instead of setting, so a row in two bands ends at 2 and a row in none stays at 0.
    for (int y = band.first; y < band.end; ++y) ++rowHits[static_cast<std::size_t>(y)];
  }
};

// The trace travels as the first of the seven passed values. The result 7 is not 0, so a returned
// task result can be told from the 0 of a launch on several threads.
std::int32_t equalBandTask(void* trace, std::int32_t, std::int32_t rows, void*, void*, void*, std::int32_t,
                           std::int32_t count, std::int32_t index) noexcept {
  static_cast<Trace*>(trace)->visit(equalBand(rows, count, index), count, index);
  return 7;
}

// Same check for the record form: band, count and index all come from the job the worker was
// handed.
std::int32_t proportionalBandTask(WorkerJob* job) noexcept {
  auto* trace = static_cast<Trace*>(job->destination);
  trace->visit(proportionalBand(job->height, job->workerCount, job->workerIndex), job->workerCount,
               job->workerIndex);
  return 9;
}

class WorkerPool : public ::testing::Test {
 protected:
  // The hooks are global; without this reset a forced processor count or start failure would carry
  // over into the next test.
  void TearDown() override { platform::threadTestHooks = {}; }
  static void useProcessors(int n, int startsBeforeFailure = -1) {
    platform::threadTestHooks.processors = n;
    platform::threadTestHooks.startsBeforeFailure = startsBeforeFailure;
  }
  // `workers` only sizes the trace, and the launch finds its own count. The hooks and open shares
  // must lead to the same number, or visit() would write past the vectors. The trace is a local,
  // so every worker has to be done when the launch returns.
  static Trace launchEqual(int rows, int workers) {
    Trace trace(rows, workers);
    LaunchWorkers(&equalBandTask, &trace, 0, rows, nullptr, nullptr, nullptr, 0);
    return trace;
  }
  static Trace launchProportional(int rows, int workers) {
    Trace trace(rows, workers);
    WorkerJob job;
    job.destination = &trace;
    job.height = rows;
    LaunchWorkerJob(&proportionalBandTask, &job);
    return trace;
  }
};

struct BandCase {
  int rows, workers;
};
// Covers an even split, remainders, fewer rows than workers, and no rows at all.
const BandCase kBandCases[] = {{10, 1}, {10, 2}, {10, 3}, {11, 7}, {100, 7}, {3, 7}, {0, 2}, {1, 2}};

TEST_F(WorkerPool, BothBandRulesProduceEveryRowOnceAndFollowTheirFormula) {
  for (const auto& c : kBandCases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " rows, " << c.workers << " workers");
    useProcessors(c.workers);
    const Trace equal = launchEqual(c.rows, c.workers);
    const Trace proportional = launchProportional(c.rows, c.workers);
    for (int y = 0; y < c.rows; ++y) {
      EXPECT_EQ(equal.rowHits[y], 1) << "row " << y;
      EXPECT_EQ(proportional.rowHits[y], 1) << "row " << y;
    }
    const int n = c.workers, h = c.rows;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(equal.counts[i], n);
      EXPECT_EQ(proportional.counts[i], n);
      // Without rows the band limits are not compared; the counts above still show that every
      // worker ran.
      if (h == 0) continue;
      // Every band has h / n rows and the last also takes the remainder: 11 rows on 7 workers give
      // six bands of one row and a last one from 6 to 11.
      EXPECT_EQ(equal.bands[i].first, i * (h / n));
      EXPECT_EQ(equal.bands[i].end, i == n - 1 ? h : i * (h / n) + h / n);
      // Multiplying before dividing spreads the remainder: 11 rows on 7 workers start at 0, 1, 3,
      // 4, 6, 7 and 9, so no band has more than two rows.
      EXPECT_EQ(proportional.bands[i].first, i * h / n);
      EXPECT_EQ(proportional.bands[i].end, i == n - 1 ? h : (i + 1) * h / n);
    }
  }
}

TEST_F(WorkerPool, MoreWorkersThanRowsLeavesEmptyBands) {
  useProcessors(7);
  const Trace equal = launchEqual(3, 7);
  // 3 / 7 is 0, so the first six bands run from 0 to 0 and the last takes all three rows.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(equal.bands[i].empty()) << i;
  EXPECT_EQ(equal.bands[6].first, 0);
  EXPECT_EQ(equal.bands[6].end, 3);
  const Trace proportional = launchProportional(3, 7);
  int empty = 0;
  for (const Band& b : proportional.bands) empty += b.empty() ? 1 : 0;
  // The limits i * 3 / 7 are 0, 0, 0, 1, 1, 2, 2, 3, so only workers 2, 4 and 6 get a row and four
  // bands are empty.
  EXPECT_EQ(empty, 4);
}

TEST_F(WorkerPool, OneProcessorRunsTheTaskHereOnceAndReturnsItsResult) {
  useProcessors(1);
  Trace trace(5, 1);
  EXPECT_EQ(LaunchWorkers(&equalBandTask, &trace, 0, 5, nullptr, nullptr, nullptr, 0), 7);
  EXPECT_EQ(trace.threads[0], std::this_thread::get_id());
  EXPECT_EQ(trace.counts[0], 1);

  WorkerJob job;
  Trace trace2(5, 1);
  job.destination = &trace2;
  job.height = 5;
  EXPECT_EQ(LaunchWorkerJob(&proportionalBandTask, &job), 9);
  // Count and index are written into the caller's own record, here with a single worker too.
  EXPECT_EQ(job.workerCount, 1);
  EXPECT_EQ(job.workerIndex, 0);
  EXPECT_EQ(trace2.threads[0], std::this_thread::get_id());
  for (int hits : trace2.rowHits) EXPECT_EQ(hits, 1);
}

TEST_F(WorkerPool, SeveralProcessorsRunOnThreadsOfTheirOwnAndReturnZero) {
  useProcessors(3);
  Trace trace(9, 3);
  // With several workers there is no single result to hand back, so the task's 7 is dropped for 0.
  EXPECT_EQ(LaunchWorkers(&equalBandTask, &trace, 0, 9, nullptr, nullptr, nullptr, 0), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(trace.threads[i], std::this_thread::get_id()) << i;
    // An id may be reused once its thread is joined, so a launch that joined each worker before
    // starting the next could fail here.
    for (int j = 0; j < i; ++j) EXPECT_NE(trace.threads[i], trace.threads[j]);
  }
  WorkerJob job;
  Trace trace2(9, 3);
  job.destination = &trace2;
  job.height = 9;
  EXPECT_EQ(LaunchWorkerJob(&proportionalBandTask, &job), 0);
  // The caller's record keeps what was written for the last worker.
  EXPECT_EQ(job.workerCount, 3);
  EXPECT_EQ(job.workerIndex, 2);
}

std::int32_t recordArguments(void* a, std::int32_t b, std::int32_t c, void* d, void* e, void* f, std::int32_t g,
                             std::int32_t, std::int32_t index) noexcept {
  // `a` points to an array with one vector per worker; each fills only the element at its index,
  // so no lock is needed.
  auto* seen = static_cast<std::vector<std::intptr_t>*>(a) + index;
  *seen = {reinterpret_cast<std::intptr_t>(a), b, c, reinterpret_cast<std::intptr_t>(d),
           reinterpret_cast<std::intptr_t>(e), reinterpret_cast<std::intptr_t>(f), g};
  return 0;
}

TEST_F(WorkerPool, EveryWorkerGetsTheSevenValuesUnchanged) {
  useProcessors(2);
  std::vector<std::intptr_t> seen[2];
  int d = 0, e = 0, f = 0;
  // -3 shows that the sign survives, and 40000 that nothing is cut to a signed 16-bit value.
  LaunchWorkers(&recordArguments, seen, -3, 40000, &d, &e, &f, 32);
  const std::vector<std::intptr_t> want = {reinterpret_cast<std::intptr_t>(seen), -3, 40000,
                                           reinterpret_cast<std::intptr_t>(&d), reinterpret_cast<std::intptr_t>(&e),
                                           reinterpret_cast<std::intptr_t>(&f), 32};
  EXPECT_EQ(seen[0], want);
  EXPECT_EQ(seen[1], want);
}

// Renders at once share the processors: a launch while others are under way
// (each held here as the share it would hold) gets max(1, ceil(P / launches in
// flight)) workers, and all of them again once it is alone.
TEST_F(WorkerPool, LaunchesUnderWayAtOnceShareTheProcessors) {
  useProcessors(8);
  struct Case {
    int others, workers;
  };
  // The launch itself counts too: with 2 others three are in flight and ceil(8 / 3) is 3, with 6
  // others ceil(8 / 7) is 2, and with 20 the share is held at 1.
  for (const Case c : {Case{0, 8}, Case{1, 4}, Case{2, 3}, Case{3, 2}, Case{6, 2}, Case{7, 1}, Case{20, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.others << " other launches");
    std::vector<std::unique_ptr<WorkerShare>> others;
    // Holding the object is enough to count as a launch; workers() is not called on these.
    for (int i = 0; i < c.others; ++i) others.push_back(std::make_unique<WorkerShare>());
    const Trace equal = launchEqual(16, c.workers);
    const Trace proportional = launchProportional(16, c.workers);
    for (int i = 0; i < c.workers; ++i) {
      EXPECT_EQ(equal.counts[i], c.workers);
      EXPECT_EQ(proportional.counts[i], c.workers);
    }
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(equal.rowHits[y], 1);
      EXPECT_EQ(proportional.rowHits[y], 1);
    }
  }
  // The shares of the last round are destroyed by now, so this one is alone and gets all 8.
  EXPECT_EQ(WorkerShare().workers(), 8);
  // A share counts the launches under way when it is first asked, and keeps
  // its count after: a render takes its share as it starts and launches later.
  WorkerShare early;
  {
    WorkerShare later;
    // First asked while `later` exists: two in flight, ceil(8 / 2) is 4.
    EXPECT_EQ(early.workers(), 4);
    EXPECT_EQ(later.workers(), 4);
  }
  // `later` is gone, and a new share would get 8, but this one keeps its 4.
  EXPECT_EQ(early.workers(), 4);
}

TEST_F(WorkerPool, AThreadThatCannotStartHasItsBandRunHere) {
  struct Case {
    int workers, startsBeforeFailure;
  };
  // No thread starts, some start, and only the last fails. With {7, 3} workers 0 to 2 get threads
  // and 3 to 6 run on the calling one.
  for (const Case c : {Case{7, 0}, Case{7, 3}, Case{2, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.workers << " workers, " << c.startsBeforeFailure << " starts");
    useProcessors(c.workers, c.startsBeforeFailure);
    const Trace equal = launchEqual(50, c.workers);
    for (int hits : equal.rowHits) EXPECT_EQ(hits, 1);
    for (int i = 0; i < c.workers; ++i)
      EXPECT_EQ(equal.threads[i] == std::this_thread::get_id(), i >= c.startsBeforeFailure) << "worker " << i;

    // Set again so that the second launch has the same number of starts, whether or not the first
    // used them up.
    useProcessors(c.workers, c.startsBeforeFailure);
    const Trace proportional = launchProportional(50, c.workers);
    for (int hits : proportional.rowHits) EXPECT_EQ(hits, 1);
    for (int i = 0; i < c.workers; ++i) EXPECT_EQ(proportional.counts[i], c.workers);
  }
}

}  // namespace
}  // namespace qz
