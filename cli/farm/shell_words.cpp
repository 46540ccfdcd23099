/*
 * Quotes a word for the shell: it's becomes 'it'\''s', and empty becomes ''.
 */
#include "cli/farm/shell_words.h"

namespace qz::cli {

std::string shellQuoted(std::string_view word) {
  std::string q = "'";
  for (const char c : word) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

}  // namespace qz::cli
