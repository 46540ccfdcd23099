// ASCII letters without case, for the names users type (effects, parameter
// keys and popup entries, file endings, Slurm's words); other bytes, UTF-8
// text included, compare exactly.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace qz::cli {

inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiLower(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = asciiLower(c);
  return s;
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

}  // namespace qz::cli
