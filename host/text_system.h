// The system's converter from code page 932, one character at a time, behind
// one small interface per platform (text_posix.cpp, text_windows.cpp).
#pragma once

#include <string>
#include <string_view>

namespace qz::host {

class SystemSjisDecoder {
 public:
  SystemSjisDecoder();
  ~SystemSjisDecoder();
  SystemSjisDecoder(const SystemSjisDecoder&) = delete;
  SystemSjisDecoder& operator=(const SystemSjisDecoder&) = delete;

  // Whether this system has the converter at all.
  bool available() const { return available_; }
  // Appends the UTF-8 of one character (one or two bytes); false, appending
  // nothing, when the bytes are no character of code page 932.
  bool decode(std::string_view character, std::string& out);

 private:
  void* converter_ = nullptr;
  bool available_ = false;
};

}  // namespace qz::host
