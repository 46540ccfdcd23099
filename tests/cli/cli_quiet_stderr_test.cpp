// Silencing stderr from several threads at once leaves the real stderr in place.
#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

#include "cli/platform/quiet_stderr.h"
#include "tests/support/test_support.h"

namespace {

// The file descriptor 2 refers to, by device and inode.
std::pair<unsigned long long, unsigned long long> stderrIdentity() {
  struct stat s {};
  fstat(2, &s);
  return {static_cast<unsigned long long>(s.st_dev), static_cast<unsigned long long>(s.st_ino)};
}

TEST(QuietStderr, ThreadsTakeTurnsAndRestoreTheRealOne) {
#ifdef _WIN32
  GTEST_SKIP() << "files there have no inode to tell them apart";
#endif
  const auto real = stderrIdentity();
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&ready] {
      ++ready;
      while (ready < 4) std::this_thread::yield();  // all at once, or the first may be done before the last starts
      for (int i = 0; i < 2000; ++i) {
        const qz::cli::QuietStderr quiet;
        const qz::cli::QuietStderr nested;  // a quiet section inside another
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(stderrIdentity(), real);
  const qz::cli::QuietStderr quiet;
  EXPECT_NE(stderrIdentity(), real);
}

}  // namespace
