// Some codecs inside the image library print their own complaints to stderr;
// qzfx reports each failure once, in its own words, so they are silenced
// while a file is read or written. Sanitizer reports keep the real stderr.
//
// Descriptor 2 belongs to the whole process, so while one thread has it
// silenced no other may silence or restore it, nor print there: quiet
// sections run one at a time, and messages from other threads wait for the
// current one to end (RealStderr).
#pragma once

#include <mutex>

namespace qz::cli {

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  std::unique_lock<std::recursive_mutex> turn_;
  int saved_ = -1;  // the real stderr, while fd 2 points at the null device
};

// Held while writing to stderr from a thread that may run beside a quiet
// section, so the text reaches the real stderr.
class RealStderr {
 public:
  RealStderr();
  RealStderr(const RealStderr&) = delete;
  RealStderr& operator=(const RealStderr&) = delete;

 private:
  std::unique_lock<std::recursive_mutex> turn_;
};

}  // namespace qz::cli
