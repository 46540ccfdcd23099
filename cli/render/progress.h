// What a sequence render tells its user while it runs. On a terminal one live
// line (frames done, frames per second, time left) redrawn in place; anywhere
// else plain lines without control characters; quiet: nothing. Frames that
// fail while the run goes on are errors and always reported. Callable from
// any thread.
#pragma once

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>

namespace qz::cli {

enum class ProgressStyle { Live, Lines, Quiet };

// Live when `out` is the program's stdout and that is a terminal, else Lines;
// Quiet when asked for.
ProgressStyle progressStyleFor(bool quiet);

class Progress {
 public:
  Progress(ProgressStyle style, std::ostream& out, std::ostream& err) : style_(style), out_(out), err_(err) {}
  virtual ~Progress() = default;
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  // `total` counts the `skipped` frames too: left alone, as their files exist.
  void begin(int total, int skipped = 0);
  virtual void written(const std::string& label);
  void failed(const std::string& message);  // one line on err
  void end(bool interrupted);

 private:
  using Clock = std::chrono::steady_clock;
  void drawLive();  // holding mutex_
  ProgressStyle style_;
  std::ostream &out_, &err_;
  std::mutex mutex_;
  int total_ = 0, done_ = 0, failed_ = 0, skipped_ = 0;
  Clock::time_point start_;
  std::size_t drawn_ = 0;  // length of the live line on screen
};

}  // namespace qz::cli
