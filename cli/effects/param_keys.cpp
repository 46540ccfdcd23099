/*
 * Finds the parameter a typed key means, and the most readable key for a given parameter.
 * resolveKey tries an index, then the exact name, then the name in any case; keyOf prefers the
 * name, then group/name, then the index. Both search through matching, which passes over
 * parameters that take no value, so a group's name never makes a key ambiguous.
 */
#include "cli/effects/param_keys.h"

#include <algorithm>
#include <charconv>

#include "cli/error.h"
#include "cli/platform/ascii.h"

namespace qz::cli {
namespace {

using Match = bool (*)(std::string_view, std::string_view);

bool same(std::string_view a, std::string_view b) { return a == b; }

// The result points into params, which must outlive it and stay unchanged.
std::vector<const ParamInfo*> matching(const std::vector<ParamInfo>& params, std::string_view key, Match eq) {
  std::vector<const ParamInfo*> found;
  for (const ParamInfo& p : params) {
    if (!p.settable()) continue;
    if (eq(p.name, key) || (!p.group.empty() && eq(p.group + "/" + p.name, key))) found.push_back(&p);
  }
  return found;
}

std::string describe(const std::vector<ParamInfo>& params, const std::vector<const ParamInfo*>& list) {
  std::string s;
  for (const ParamInfo* p : list) {
    if (!s.empty()) s += ", ";
    const std::string key = keyOf(params, *p);
    // The index is added in brackets unless the key is already the index.
    s += key == std::to_string(p->index) ? key : key + " (" + std::to_string(p->index) + ")";
  }
  return s;
}

}  // namespace

// A key is good only if it matches exactly one parameter: with a Size in both Glow and Blur, the
// first becomes "Glow/Size". If that is shared too, the index is left.
std::string keyOf(const std::vector<ParamInfo>& params, const ParamInfo& p) {
  if (matching(params, p.name, same).size() == 1) return p.name;
  const std::string qualified = p.group + "/" + p.name;
  if (!p.group.empty() && matching(params, qualified, same).size() == 1) return qualified;
  return std::to_string(p.index);
}

const ParamInfo& resolveKey(const std::vector<ParamInfo>& params, std::string_view key) {
  int index = 0;
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
  // A key is an index only when the number takes up all of it, so "2nd" is looked up as a name. A
  // number too large for int is also tried as a name, while "-1" is reported as a missing index.
  if (!key.empty() && ec == std::errc() && end == key.data() + key.size()) {
    for (const ParamInfo& p : params)
      if (p.index == index) {
        if (p.settable()) return p;
        throw CliError("parameter " + std::string(key) + " is a " + kindName(p.kind) + ", which takes no value");
      }
    // The parameters are in index order, so the last one has the highest index.
    const int last = params.empty() ? 0 : params.back().index;
    throw CliError("no parameter " + std::string(key) + "; the indices run from 1 to " + std::to_string(last));
  }

  // Exact matches come first so that names differing only in case can still be told apart; case is
  // ignored only when nothing matches exactly.
  auto found = matching(params, key, same);
  if (found.empty()) found = matching(params, key, equalsIgnoringCase);
  if (found.size() == 1) return *found.front();
  if (found.size() > 1)
    throw CliError("parameter name '" + std::string(key) + "' is ambiguous: it may be " + describe(params, found));

  // Only parameters that take a value are offered, so an effect with nothing but groups is
  // reported as having none.
  std::vector<const ParamInfo*> all;
  for (const ParamInfo& p : params)
    if (p.settable()) all.push_back(&p);
  if (all.empty()) throw CliError("unknown parameter '" + std::string(key) + "': this effect has no parameters");
  throw CliError("unknown parameter '" + std::string(key) + "'; the parameters are: " + describe(params, all));
}

}  // namespace qz::cli
