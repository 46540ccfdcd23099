// Some codecs inside the image library print their own complaints to stderr;
// qzfx reports each failure once, in its own words, so they are silenced
// while a file is read or written. Sanitizer reports keep the real stderr.
#pragma once

namespace qz::cli {

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;  // the real stderr, while fd 2 points at the null device
};

}  // namespace qz::cli
