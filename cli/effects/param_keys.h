// Which parameter a user means by a key: its index ("3"), its name ("shiftX",
// "許容値") or, where a name occurs more than once, "group/name".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/effects/param_info.h"

namespace qz::cli {

// Exact names first; ASCII letters without case only when nothing matches
// exactly. Throws CliError listing the candidates when the key names no
// parameter, a group, or more than one parameter.
const ParamInfo& resolveKey(const std::vector<ParamInfo>& params, std::string_view key);

// The shortest key that names `p` alone: its name, else "group/name", else its index.
std::string keyOf(const std::vector<ParamInfo>& params, const ParamInfo& p);

}  // namespace qz::cli
