#include "cli/args/slurm_values.h"

#include <cstddef>

#include "cli/platform/ascii.h"

namespace qz::cli {
namespace {

// One to nine digits: sbatch reads each field as an int.
bool isField(std::string_view s) {
  if (s.empty() || s.size() > 9) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "a:b:c" with at most `most` fields, each a field.
bool areFields(std::string_view s, int most) {
  int count = 0;
  while (true) {
    const std::size_t colon = s.find(':');
    if (!isField(s.substr(0, colon)) || ++count > most) return false;
    if (colon == std::string_view::npos) return true;
    s.remove_prefix(colon + 1);
  }
}

}  // namespace

bool isSbatchValue(std::string_view value) {
  if (value.empty()) return false;
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f || c == '\'' || c == '"' || c == '\\') return false;
  }
  return true;
}

bool isSlurmTime(std::string_view value) {
  if (equalsIgnoringCase(value, "infinite") || equalsIgnoringCase(value, "unlimited")) return true;
  // With days, the hours come before any colon: days-hours[:minutes[:seconds]].
  if (const std::size_t dash = value.find('-'); dash != std::string_view::npos)
    return isField(value.substr(0, dash)) && areFields(value.substr(dash + 1), 3);
  return areFields(value, 3);
}

bool isSlurmMemory(std::string_view value) {
  if (!value.empty()) {
    const char unit = value.back();
    if (unit == 'K' || unit == 'M' || unit == 'G' || unit == 'T' || unit == 'k' || unit == 'm' || unit == 'g' ||
        unit == 't')
      value.remove_suffix(1);
  }
  return isField(value);
}

}  // namespace qz::cli
