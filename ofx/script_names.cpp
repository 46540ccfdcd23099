/*
 * Turns the English names of a parameter table into identifiers, told apart where they clash.
 * identifierOf works on one name alone; paramNames calls it for each entry, notes the enclosing
 * group, then adds prefixes and numbers in two passes, each with a fresh count.
 */
#include "ofx/script_names.h"

#include <map>

namespace qz::ofx {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// How many entries of each name there are.
std::map<std::string, int> counts(const std::vector<std::string>& names) {
  std::map<std::string, int> n;
  for (const std::string& s : names)
    if (!s.empty()) ++n[s];
  return n;
}

}  // namespace

std::string identifierOf(std::string_view english) {
  std::string out;
  bool wordStart = true;
  int depth = 0;  // within parentheses
  for (const char c : english) {
    if (c == '(') ++depth;
    // An unclosed "(" drops the rest of the name, while a stray ")" only separates words.
    if (depth > 0 || !(isAsciiLetter(c) || isAsciiDigit(c))) {
      if (c == ')' && depth > 0) --depth;
      wordStart = true;
      continue;
    }
    out += !wordStart ? c : out.empty() ? lower(c) : upper(c);
    wordStart = false;
  }
  // "2nd colour" gives "param2ndColour".
  if (out.empty() || isAsciiDigit(out.front())) out.insert(0, "param");
  return out;
}

std::vector<std::string> paramNames(const std::vector<ParamEntry>& table) {
  std::vector<std::string> names(table.size()), groupOf(table.size());
  std::vector<std::string> open;  // the identifiers of the open groups, innermost last
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ParamEntry& e = table[i];
    if (e.kind == PF_Param_GROUP_END) {
      if (!open.empty()) open.pop_back();
      continue;
    }
    names[i] = identifierOf(nameText(e.names.english));
    if (!open.empty()) groupOf[i] = open.back();
    // Pushed only after groupOf is set, so a nested group is qualified by its parent and not by
    // itself.
    if (e.kind == PF_Param_GROUP_START) open.push_back(names[i]);
  }
  // Counted before any renaming, so that both entries of a pair see 2 and both get their prefix.
  const auto plain = counts(names);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!names[i].empty() && !groupOf[i].empty() && plain.at(names[i]) > 1) names[i] = groupOf[i] + "_" + names[i];
  const auto qualified = counts(names);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!names[i].empty() && qualified.at(names[i]) > 1) names[i] += "_" + std::to_string(i + 1);
  return names;
}

}  // namespace qz::ofx
