/*
 * Points descriptor 2 at the null device for the life of a QuietStderr, then puts the saved copy
 * back. Both classes hold one process-wide recursive mutex as long as they live, so other threads
 * wait while the holder may take it again. In sanitizer builds, reports go to the saved descriptor
 * meanwhile.
 */
#include "cli/platform/quiet_stderr.h"

#include <fcntl.h>

#include <cstdint>
#include <cstdio>

#include "cli/platform/sanitizers_on.h"

#if defined(QZ_ASAN) || defined(QZ_TSAN)
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qz::cli {
namespace {

#if defined(QZ_ASAN) || defined(QZ_TSAN)
void reportTo(int fd) { __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd))); }
#else
void reportTo(int) {}
#endif

#ifdef _WIN32
int copyOf(int fd) { return _dup(fd); }
void moveTo(int from, int to) { _dup2(from, to); }
void release(int fd) { _close(fd); }
int openNull() { return _open("NUL", _O_WRONLY); }
#else
int copyOf(int fd) { return dup(fd); }
void moveTo(int from, int to) { dup2(from, to); }
void release(int fd) { close(fd); }
int openNull() { return open("/dev/null", O_WRONLY); }
#endif

std::recursive_mutex& stderrTurn() {
  static std::recursive_mutex turn;
  return turn;
}

}  // namespace

RealStderr::RealStderr() : turn_(stderrTurn()) {}

QuietStderr::QuietStderr() : turn_(stderrTurn()) {
  std::fflush(stderr);
  saved_ = copyOf(2);
  const int null = openNull();
  // If either descriptor is missing, stderr stays as it was.
  if (saved_ >= 0 && null >= 0) {
    moveTo(null, 2);
    reportTo(saved_);
  }
  if (null >= 0) release(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  // Flushed before the switch back, or text still buffered would reach the real stderr.
  std::fflush(stderr);
  moveTo(saved_, 2);
  reportTo(2);
  release(saved_);
}

}  // namespace qz::cli
