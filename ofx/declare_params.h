// The effect's parameter table declared as OpenFX parameters, entry by entry
// in table order: each kind as its OpenFX type with the table's ranges,
// default and precision, groups as groups. A group's end is no parameter of
// its own; it closes the group.
#pragma once

#include <vector>

#include "frame/params.h"
#include "ofx/suites.h"

namespace qz::ofx {

void declareParams(const Suites& suites, OfxParamSetHandle set, const std::vector<ParamEntry>& table);

// The OpenFX type an entry is declared as, or nullptr for a group's end.
const char* paramTypeOf(const ParamEntry& entry);

}  // namespace qz::ofx
