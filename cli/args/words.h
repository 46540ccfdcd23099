// Numbers as the option table reads them from words.
#pragma once

#include <charconv>
#include <string_view>

namespace qz::cli {

// Up to nine decimal digits and nothing else, so that it fits an int.
inline bool isWholeNumber(std::string_view s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The value of a word isWholeNumber accepts; 0 for any other.
inline int wholeNumber(std::string_view s) {
  int n = 0;
  if (isWholeNumber(s)) std::from_chars(s.data(), s.data() + s.size(), n);
  return n;
}

}  // namespace qz::cli
