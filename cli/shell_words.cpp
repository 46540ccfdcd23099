/*
 * Quotes words for a shell script and vets values for #SBATCH lines.
 */
#include "cli/shell_words.h"

namespace qz::cli {

std::string shellQuoted(std::string_view word) {
  std::string q = "'";
  for (const char c : word) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

bool isSbatchValue(std::string_view value) {
  if (value.empty()) return false;
  for (const char c : value) {
    // As a signed char, a UTF-8 byte would be negative and count as a control.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f || c == '\'' || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace qz::cli
