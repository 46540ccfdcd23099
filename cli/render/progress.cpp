/*
 * Counts finished frames and reports them as a redrawn line, plain lines or nothing, by style.
 * Public calls take the mutex, so counters and output change together; begin must come first, as
 * it sets the totals and the clock that rates are measured from. The length of the live line is
 * remembered so that later output can cover or erase it.
 */
#include "cli/render/progress.h"

#include <cstdio>

#include "cli/platform/quiet_stderr.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qz::cli {
namespace {

bool stdoutIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(fileno(stdout)) != 0;
#endif
}

// Rounds to the nearest second before splitting, so 59.6 gives "1:00" and 3725 gives "1:02:05".
std::string clockText(double seconds) {
  const long long s = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

std::string rateText(double perSecond) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", perSecond);
  return text;
}

}  // namespace

ProgressStyle progressStyleFor(bool quiet) {
  if (quiet) return ProgressStyle::Quiet;
  return stdoutIsTerminal() ? ProgressStyle::Live : ProgressStyle::Lines;
}

void Progress::begin(int total, int skipped) {
  const std::lock_guard lock(mutex_);
  total_ = total, done_ = 0, failed_ = 0, skipped_ = skipped, start_ = Clock::now();
  if (style_ == ProgressStyle::Live) drawLive();
}

// The caller already holds mutex_, which is not recursive, so locking here again would deadlock.
void Progress::drawLive() {
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  // Skipped frames count as finished but took no time, so the rate leaves them out.
  const int rendered = done_ + failed_, finished = rendered + skipped_;
  std::string line = "qzfx: " + std::to_string(finished) + "/" + std::to_string(total_) + " frames";
  // Until a frame has been rendered there is no rate to divide by. With 100 frames, 20 skipped and
  // 30 rendered in 15 s, the rate is 2.0 and the 50 remaining give "0:25 left".
  if (rendered > 0 && elapsed > 0) {
    const double rate = rendered / elapsed;
    line += ", " + rateText(rate) + " frames/s, " + clockText((total_ - finished) / rate) + " left";
  }
  if (skipped_ > 0) line += ", " + std::to_string(skipped_) + " skipped";
  if (failed_ > 0) line += ", " + std::to_string(failed_) + " failed";
  const std::size_t length = line.size();
  if (length < drawn_) line.append(drawn_ - length, ' ');  // cover the longer line before
  out_ << '\r' << line << std::flush;
  // The length without padding: the spaces have already blanked the old tail, so the next draw
  // need cover no more than this text.
  drawn_ = length;
}

void Progress::written(const std::string& label) {
  const std::lock_guard lock(mutex_);
  ++done_;
  if (style_ == ProgressStyle::Live) drawLive();
  else if (style_ == ProgressStyle::Lines) out_ << "qzfx: wrote " << label << '\n' << std::flush;
}

void Progress::failed(const std::string& message) {
  const std::lock_guard lock(mutex_);
  ++failed_;
  if (style_ == ProgressStyle::Live && drawn_ > 0) {
    // The error goes on a line of its own, the live line is drawn again below it.
    out_ << '\r' << std::string(drawn_, ' ') << '\r' << std::flush;
    // Nothing is left on screen, so the redraw below adds no padding.
    drawn_ = 0;
  }
  {
    const RealStderr real;  // not silenced by a file being read beside it
    err_ << "qzfx: " << message << '\n' << std::flush;
  }
  if (style_ == ProgressStyle::Live) drawLive();
}

void Progress::end(bool interrupted) {
  const std::lock_guard lock(mutex_);
  // Quiet drops the summary, though failed() still writes its errors in that style.
  if (style_ == ProgressStyle::Quiet) return;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  if (style_ == ProgressStyle::Live) {
    out_ << '\r' << std::string(drawn_, ' ') << '\r';
    drawn_ = 0;
  }
  std::string line = "qzfx: " + std::to_string(done_) + " of " + std::to_string(total_) + " frames written in " +
                     rateText(elapsed) + " s";
  // Counts written frames only, unlike the live rate: 30 written and 10 failed in 15 s give 2.0
  // here, but 2.7 there.
  if (elapsed > 0 && done_ > 0) line += " (" + rateText(done_ / elapsed) + " frames/s)";
  if (skipped_ > 0) line += ", " + std::to_string(skipped_) + " skipped";
  if (failed_ > 0) line += ", " + std::to_string(failed_) + " failed";
  if (interrupted) line += ", interrupted";
  out_ << line << '\n' << std::flush;
}

}  // namespace qz::cli
